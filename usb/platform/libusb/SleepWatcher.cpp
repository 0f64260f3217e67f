#include "usb/platform/libusb/SleepWatcher.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace Mirlo::USB::Platform::LibusbDetail {

namespace {

constexpr char kLogind[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";
// logind answers at once; a bus that does not must not keep the watcher from stopping for long.
constexpr int kReplyTimeoutMs = 3000;

// An inhibitor lock: it lasts while its descriptor is open.
class CInhibitorLock {
public:
    explicit CInhibitorLock(int descriptor) : m_descriptor(descriptor) {}
    ~CInhibitorLock() { close(m_descriptor); }

    CInhibitorLock(const CInhibitorLock&) = delete;
    CInhibitorLock& operator=(const CInhibitorLock&) = delete;

private:
    int m_descriptor;
};

}  // namespace

// The watcher's connection to the system bus, made and used on the watcher's thread.
class CSleepWatcher::CBusSession {
public:
    explicit CBusSession(CSleepWatcher& watcher) : m_watcher(watcher)
    {
        // A connection of our own rather than GIO's shared one, which ends the process when the
        // bus goes away.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        if (address == nullptr)
            return;
        m_bus = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        if (m_bus == nullptr)
            return;
        m_subscription = g_dbus_connection_signal_subscribe(
            m_bus, kLogind, kLogindManager, "PrepareForSleep", kLogindPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForSleep, this, nullptr);
        m_delay = TakeDelayLock();
    }

    ~CBusSession()
    {
        if (m_bus == nullptr)
            return;
        g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }

    CBusSession(const CBusSession&) = delete;
    CBusSession& operator=(const CBusSession&) = delete;

private:
    static void OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant* parameters, gpointer self)
    {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
            return;
        gboolean sleeping = FALSE;
        g_variant_get(parameters, "(b)", &sleeping);
        static_cast<CBusSession*>(self)->OnPrepareForSleep(sleeping != FALSE);
    }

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

    std::shared_ptr<CInhibitorLock> TakeDelayLock()
    {
        GUnixFDList* received = nullptr;
        GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
            m_bus, kLogind, kLogindPath, kLogindManager, "Inhibit",
            g_variant_new("(ssss)", "sleep", "Lumaro OS Update",
                          "Closing the instrument before the computer sleeps", "delay"),
            G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kReplyTimeoutMs, nullptr, &received,
            nullptr, nullptr);
        std::shared_ptr<CInhibitorLock> lock;
        if (reply != nullptr && received != nullptr) {
            gint32 index = -1;
            g_variant_get(reply, "(h)", &index);
            // A duplicate that outlives the list.
            const int descriptor = index >= 0 && index < g_unix_fd_list_get_length(received)
                                       ? g_unix_fd_list_get(received, index, nullptr)
                                       : -1;
            if (descriptor >= 0)
                lock = std::make_shared<CInhibitorLock>(descriptor);
        }
        if (received != nullptr)
            g_object_unref(received);
        if (reply != nullptr)
            g_variant_unref(reply);
        return lock;
    }

    CSleepWatcher& m_watcher;
    GDBusConnection* m_bus = nullptr;
    guint m_subscription = 0;
    std::shared_ptr<CInhibitorLock> m_delay;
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
