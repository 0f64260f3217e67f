/*
 * Serves two D-Bus interfaces over a private unix address on its own thread and main context: a
 * bus's Hello and logind's Manager.Inhibit. The constructor creates the server with that context
 * pushed, so new connections are announced there, then starts the loop thread. OnNewConnection
 * registers both objects on each connection, OnMethodCall answers Hello and passes every other
 * call to Inhibit, and Inhibit records the request, keeps the read end of a new pipe and hands the
 * write end to the caller. The mutex guards the connections, inhibitions and read ends, which the
 * loop thread writes and the test thread reads.
 */
#include "tests/app/FakeLogind.h"

#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The order of the interfaces matters: OnNewConnection takes interfaces[0] for the bus object and
// interfaces[1] for login1. Inhibit's out argument is a handle, an index into the descriptor list
// sent with the reply.
constexpr char kInterfaces[] = R"(
<node>
  <interface name="org.freedesktop.DBus">
    <method name="Hello"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="h" direction="out"/>
    </method>
  </interface>
</node>)";

} // namespace

CFakeLogind::CFakeLogind()
    : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)),
      m_interfaces(g_dbus_node_info_new_for_xml(kInterfaces, nullptr))
{
    // The server announces new connections in the context that is current where it is made.
    g_main_context_push_thread_default(m_context);
    gchar* guid = g_dbus_generate_guid();
    GError* error = nullptr;
    // With tmpdir, GIO picks a fresh socket name under /tmp; on failure the server is null and
    // error is set.
    m_server = g_dbus_server_new_sync("unix:tmpdir=/tmp", G_DBUS_SERVER_FLAGS_NONE, guid, nullptr, nullptr, &error);
    g_free(guid);
    g_main_context_pop_thread_default(m_context);
    if (!m_server) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("fake logind: " + message);
    }
    g_signal_connect(m_server, "new-connection", G_CALLBACK(OnNewConnection), this);
    g_dbus_server_start(m_server);
    // The loop thread makes m_context its default too, so every callback of the server and its
    // connections runs on this thread.
    m_thread = std::thread([this] {
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
}

CFakeLogind::~CFakeLogind()
{
    // The loop is stopped and its thread joined before the server and connections are released, so
    // no callback can run against freed objects.
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_dbus_server_stop(m_server);
    g_object_unref(m_server);
    for (GDBusConnection* connection : m_connections) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    // Closing our read ends ends the locks from this side.
    for (int lock : m_locks)
        close(lock);
    g_dbus_node_info_unref(m_interfaces);
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

std::string CFakeLogind::Address() const
{
    return g_dbus_server_get_client_address(m_server);
}

std::vector<CFakeLogind::Inhibition> CFakeLogind::Inhibitions() const
{
    std::lock_guard lock(m_mutex);
    return m_inhibitions;
}

bool CFakeLogind::Released(size_t index) const
{
    std::lock_guard lock(m_mutex);
    // A zero time-out makes the poll only a check. POLLHUP on a pipe's read end means no write end
    // is open anywhere; at() throws for an index that was never handed out.
    pollfd ours{m_locks.at(index), POLLIN, 0};
    return poll(&ours, 1, 0) == 1 && (ours.revents & POLLHUP);
}

gboolean CFakeLogind::OnNewConnection(GDBusServer*, GDBusConnection* connection, gpointer self)
{
    auto* logind = static_cast<CFakeLogind*>(self);
    // One static table serves both objects; each registration passes logind as the user data that
    // reaches OnMethodCall.
    static const GDBusInterfaceVTable methods{OnMethodCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection, "/org/freedesktop/DBus", logind->m_interfaces->interfaces[0],
                                      &methods, logind, nullptr, nullptr);
    g_dbus_connection_register_object(connection, "/org/freedesktop/login1", logind->m_interfaces->interfaces[1],
                                      &methods, logind, nullptr, nullptr);
    std::lock_guard lock(logind->m_mutex);
    // The extra reference keeps the connection alive until the destructor closes it; returning
    // TRUE claims the connection.
    logind->m_connections.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
    return TRUE;
}

void CFakeLogind::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
{
    // A client of a message bus greets it first and expects a unique name.
    if (g_str_equal(method, "Hello"))
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", ":1.1"));
    else
        static_cast<CFakeLogind*>(self)->Inhibit(parameters, invocation);
}

void CFakeLogind::Inhibit(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    const gchar *what, *who, *why, *mode;
    // The &s strings point into parameters; they are copied into the Inhibition's std::strings
    // before the call returns.
    g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
    int ends[2];
    // When no pipe can be made, the caller gets a D-Bus error and nothing is recorded.
    if (pipe(ends) != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "pipe");
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_inhibitions.push_back({what, who, why, mode});
        m_locks.push_back(ends[0]);
    }
    // Once handed and the reply have given up the write end, only the client holds it, so Released
    // turns true when the client closes its copy.
    GUnixFDList* handed = g_unix_fd_list_new_from_array(&ends[1], 1); // takes the descriptor
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), handed);
    g_object_unref(handed);
}
