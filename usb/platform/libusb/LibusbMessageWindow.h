#pragma once

#include "usb/platform/QueuedMessageWindow.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Mirlo::USB::Platform::LibusbDetail {

class CLibusbMessageWindow;

// The message windows that hear the system's broadcasts, which come from the event thread
// (device changes) and the sleep watcher (suspend, resume). Shared with the windows, which may
// outlive the services.
class CWindowList {
public:
    void Add(CLibusbMessageWindow& window);
    // Once this returns no broadcast reaches the window any more.
    void Remove(CLibusbMessageWindow& window);
    // To every window. Each keeps `hold` until its sink has handled the broadcast (or the window
    // is gone): the machine's sleep waits for that.
    void Broadcast(Broadcast broadcast, const std::shared_ptr<void>& hold = {});

private:
    std::mutex m_lock;
    std::vector<CLibusbMessageWindow*> m_windows;
};

// A queued message window (see CQueuedMessageWindow) that also keeps what a broadcast asked it to
// hold until the sink has taken the broadcast.
class CLibusbMessageWindow final : public IMessageWindow, private IMessageSink {
public:
    CLibusbMessageWindow(std::shared_ptr<CWindowList> windows, IMessageSink& sink);
    ~CLibusbMessageWindow() override;

    int32_t Post(uint32_t message, uintptr_t param) override;
    void Deliver(Broadcast broadcast, const std::shared_ptr<void>& hold);

private:
    // IMessageSink: on the GUI thread, passed on to the window's sink.
    void OnDeviceChange() override;
    void OnSuspend() override;
    void OnResume() override;
    void OnPostedMessage(uint32_t message, uintptr_t param) override;

    std::shared_ptr<CWindowList> m_windows;
    IMessageSink& m_sink;
    std::mutex m_lock;
    std::vector<std::shared_ptr<void>> m_holds;  // of broadcasts not yet handled
    CQueuedMessageWindow m_queue;                // last: it goes first, with what is queued
};

}  // namespace Mirlo::USB::Platform::LibusbDetail
