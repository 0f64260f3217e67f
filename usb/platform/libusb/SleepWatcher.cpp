#include "usb/platform/libusb/SleepWatcher.h"

#include "system/linux/LogindBus.h"

#include <gio/gio.h>

namespace Mirlo::USB::Platform::LibusbDetail {

// The watcher's connection to the system bus, made and used on the watcher's thread.
class CSleepWatcher::CBusSession {
public:
    explicit CBusSession(CSleepWatcher& watcher) : m_watcher(watcher)
    {
        m_bus.SubscribePrepareForSleep(
            [](bool sleeping, void* self) {
                static_cast<CBusSession*>(self)->OnPrepareForSleep(sleeping);
            },
            this);
        m_delay = TakeDelayLock();
    }

    CBusSession(const CBusSession&) = delete;
    CBusSession& operator=(const CBusSession&) = delete;

private:
    void OnPrepareForSleep(bool sleeping)
    {
        if (sleeping) {
            // The lock leaves with the broadcast; the next one is taken after the wake-up.
            const std::shared_ptr<void> delay = std::move(m_delay);
            m_watcher.m_listener(Broadcast::Suspend, delay);
        } else {
            if (!m_delay)
                m_delay = TakeDelayLock();
            m_watcher.m_listener(Broadcast::Resume, nullptr);
        }
    }

    std::shared_ptr<Lumaro::Linux::CInhibitorLock> TakeDelayLock()
    {
        Lumaro::Linux::CInhibitorLock lock =
            m_bus.Inhibit("sleep", "Lumaro OS Update",
                          "Closing the instrument before the computer sleeps", "delay");
        if (!lock.IsHeld())
            return nullptr;
        return std::make_shared<Lumaro::Linux::CInhibitorLock>(std::move(lock));
    }

    CSleepWatcher& m_watcher;
    Lumaro::Linux::CLogindBus m_bus;
    std::shared_ptr<Lumaro::Linux::CInhibitorLock> m_delay;
};

CSleepWatcher::CSleepWatcher(Listener listener)
    : m_listener(std::move(listener))
    , m_context(g_main_context_new())
    , m_loop(g_main_loop_new(m_context, FALSE))
    , m_thread([this] { Run(); })
{
}

CSleepWatcher::~CSleepWatcher()
{
    // Queued on the watcher's own context, so it ends the loop even if the loop has not begun.
    g_main_context_invoke(
        m_context,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void CSleepWatcher::Run()
{
    g_main_context_push_thread_default(m_context);
    {
        const CBusSession session(*this);
        g_main_loop_run(m_loop);
    }
    g_main_context_pop_thread_default(m_context);
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
