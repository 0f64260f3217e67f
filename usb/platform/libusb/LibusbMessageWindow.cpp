/*
 * Keeps a locked list of live message windows and fans each broadcast out to them. Each window
 * queues the broadcast through its CQueuedMessageWindow, keeps any hold it came with, and drops
 * the holds once its sink has handled a suspend.
 */
#include "usb/platform/libusb/LibusbMessageWindow.h"

#include <algorithm>

namespace Mirlo::USB::Platform::LibusbDetail {

void CWindowList::Add(CLibusbMessageWindow& window)
{
    const std::lock_guard guard(m_lock);
    m_windows.push_back(&window);
}

void CWindowList::Remove(CLibusbMessageWindow& window)
{
    const std::lock_guard guard(m_lock);
    std::erase(m_windows, &window);
}

void CWindowList::Broadcast(Platform::Broadcast broadcast, const std::shared_ptr<void>& hold)
{
    const std::lock_guard guard(m_lock);
    // Delivered under the list's lock, so a window cannot finish Remove and be destroyed while it
    // is being reached.
    for (CLibusbMessageWindow* window : m_windows)
        window->Deliver(broadcast, hold);
}

CLibusbMessageWindow::CLibusbMessageWindow(std::shared_ptr<CWindowList> windows, IMessageSink& sink)
    : m_windows(std::move(windows))
    , m_sink(sink)
    , m_queue(*this)
{
    m_windows->Add(*this);
}

CLibusbMessageWindow::~CLibusbMessageWindow()
{
    m_windows->Remove(*this);
}

int32_t CLibusbMessageWindow::Post(uint32_t message, uintptr_t param)
{
    return m_queue.Post(message, param);
}

void CLibusbMessageWindow::Deliver(Broadcast broadcast, const std::shared_ptr<void>& hold)
{
    // The hold is stored before the broadcast is queued, so it already exists when the sink takes
    // the broadcast.
    if (hold) {
        const std::lock_guard guard(m_lock);
        m_holds.push_back(hold);
    }
    m_queue.Deliver(broadcast);
}

void CLibusbMessageWindow::OnDeviceChange()
{
    m_sink.OnDeviceChange();
}

void CLibusbMessageWindow::OnSuspend()
{
    m_sink.OnSuspend();
    // The sink has done what it must before the machine sleeps.
    std::vector<std::shared_ptr<void>> handled;
    const std::lock_guard guard(m_lock);
    // Every stored hold goes, not only the suspend's. They are freed when handled leaves scope,
    // after the guard has let the lock go.
    handled.swap(m_holds);
}

void CLibusbMessageWindow::OnResume()
{
    m_sink.OnResume();
}

void CLibusbMessageWindow::OnPostedMessage(uint32_t message, uintptr_t param)
{
    m_sink.OnPostedMessage(message, param);
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
