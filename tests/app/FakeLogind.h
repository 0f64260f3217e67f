#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for logind on a private D-Bus address, served from its own thread: it hands out
// inhibitor locks as logind does (one end of a pipe per lock) and records what was asked.
// Point DBUS_SYSTEM_BUS_ADDRESS at Address() to make it the system bus.
class CFakeLogind {
public:
    struct Inhibition {
        std::string what, who, why, mode;
    };

    CFakeLogind();
    ~CFakeLogind();
    CFakeLogind(const CFakeLogind&) = delete;
    CFakeLogind& operator=(const CFakeLogind&) = delete;

    std::string Address() const;
    std::vector<Inhibition> Inhibitions() const;
    // Whether every copy of lock index's client end has been closed.
    bool Released(size_t index) const;

private:
    static gboolean OnNewConnection(GDBusServer*, GDBusConnection* connection, gpointer self);
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    void Inhibit(GVariant* parameters, GDBusMethodInvocation* invocation);

    GMainContext* m_context;
    GMainLoop* m_loop;
    GDBusNodeInfo* m_interfaces;
    GDBusServer* m_server = nullptr;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::vector<GDBusConnection*> m_connections;
    std::vector<Inhibition> m_inhibitions;
    std::vector<int> m_locks; // our end of each lock
};
