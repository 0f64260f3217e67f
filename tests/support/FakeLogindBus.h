#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Mirlo::Test {

// A system bus with nothing on it but a stand-in for logind, on a private address and served
// from a thread of its own: it answers a bus client's greeting and name queries as the bus does,
// hands out inhibitor locks as logind does (one end of a pipe each), and sends PrepareForSleep
// from logind's name. Point DBUS_SYSTEM_BUS_ADDRESS at Address() to make it the system bus.
class CFakeLogindBus {
public:
    static constexpr char kLogindUniqueName[] = ":1.0";

    CFakeLogindBus();
    ~CFakeLogindBus();

    CFakeLogindBus(const CFakeLogindBus&) = delete;
    CFakeLogindBus& operator=(const CFakeLogindBus&) = delete;

    std::string Address() const;
    // The methods called so far, in order, "Inhibit what who why mode" with its arguments.
    std::vector<std::string> Calls() const;
    // Whether the lock handed out as the index-th has been let go by every holder.
    bool Released(std::size_t index) const;
    // To every client.
    void PrepareForSleep(bool sleeping);

private:
    static gboolean OnNewConnection(GDBusServer*, GDBusConnection* connection, gpointer self);
    static GDBusMessage* OnMessage(GDBusConnection* connection, GDBusMessage* message,
                                   gboolean incoming, gpointer self);
    void Answer(GDBusConnection* connection, GDBusMessage* call);

    GMainContext* m_context;
    GMainLoop* m_loop;
    GDBusServer* m_server = nullptr;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::vector<GDBusConnection*> m_connections;
    std::vector<std::string> m_calls;
    std::vector<int> m_locks;  // our end of each lock
};

}  // namespace Mirlo::Test
