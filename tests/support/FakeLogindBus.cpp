/*
 * Runs a private D-Bus server on its own GLib main context and thread, and answers every method
 * call from a message filter rather than from exported objects. The constructor makes the server
 * while that context is the thread default, so that new connections are announced there, and then
 * starts a thread that runs the loop. Each new connection is kept and given the filter. Answer
 * replies to Hello, GetNameOwner and Inhibit, acknowledges anything else and records every call;
 * for Inhibit it keeps the read end of a pipe and sends the write end to the client. m_lock guards
 * the connection, call and lock lists, which the loop thread fills and the test's thread reads.
 */
#include "tests/support/FakeLogindBus.h"

#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace Mirlo::Test {

// The context and loop exist from here on, but nothing runs on them until the thread below starts.
CFakeLogindBus::CFakeLogindBus()
    : m_context(g_main_context_new())
    , m_loop(g_main_loop_new(m_context, FALSE))
{
    // The server announces new connections in the context that is current where it is made.
    g_main_context_push_thread_default(m_context);
    // A server needs a GUID; it is freed as soon as the server has been made.
    gchar* guid = g_dbus_generate_guid();
    GError* error = nullptr;
    // The server listens on a socket under /tmp, and Address() gives clients the address to reach
    // it.
    m_server = g_dbus_server_new_sync("unix:tmpdir=/tmp", G_DBUS_SERVER_FLAGS_NONE, guid, nullptr,
                                      nullptr, &error);
    g_free(guid);
    // The context is popped before any throw, so a failed construction does not leave it pushed on
    // the caller's thread.
    g_main_context_pop_thread_default(m_context);
    if (m_server == nullptr) {
        // The message is copied before the error that owns it is freed.
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("fake logind bus: " + message);
    }
    // The handler gets this object as self, so the object must outlive the server; the destructor
    // stops the server before anything is freed.
    g_signal_connect(m_server, "new-connection", G_CALLBACK(OnNewConnection), this);
    g_dbus_server_start(m_server);
    // The loop thread makes the context its own default, so the sources that serving creates
    // attach to it.
    m_thread = std::thread([this] {
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
}

CFakeLogindBus::~CFakeLogindBus()
{
    // The quit is queued onto the context so that it runs on the loop thread, and join waits until
    // the loop has returned.
    g_main_context_invoke(
        m_context,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_loop);
    m_thread.join();
    // The server is stopped only after the loop has exited, so no connection handler can run
    // during teardown.
    g_dbus_server_stop(m_server);
    g_object_unref(m_server);
    // Each connection is closed, then the reference taken in OnNewConnection is dropped.
    for (GDBusConnection* connection : m_connections) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    // Closing our read ends ends the locks on our side.
    for (const int lock : m_locks)
        close(lock);
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

std::string CFakeLogindBus::Address() const
{
    return g_dbus_server_get_client_address(m_server);
}

std::vector<std::string> CFakeLogindBus::Calls() const
{
    const std::lock_guard guard(m_lock);
    return m_calls;
}

bool CFakeLogindBus::Released(std::size_t index) const
{
    const std::lock_guard guard(m_lock);
    // A zero-timeout poll returns at once. POLLHUP shows on the read end only after every copy of
    // the write end is closed, so a lock that is still held gives false. at() throws for an index
    // that no Inhibit produced.
    pollfd ours{m_locks.at(index), POLLIN, 0};
    return poll(&ours, 1, 0) == 1 && (ours.revents & POLLHUP) != 0;
}

void CFakeLogindBus::PrepareForSleep(bool sleeping)
{
    const std::lock_guard guard(m_lock);
    // A signal is built for each connection. Its sender is the same unique name that GetNameOwner
    // reports for logind.
    for (GDBusConnection* connection : m_connections) {
        GDBusMessage* signal = g_dbus_message_new_signal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        g_dbus_message_set_body(signal, g_variant_new("(b)", sleeping));
        g_dbus_message_set_sender(signal, kLogindUniqueName);
        g_dbus_connection_send_message(connection, signal, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(signal);
    }
}

// The filter is added before the connection is recorded. Returning TRUE claims the connection, and
// the reference kept in m_connections holds it open.
gboolean CFakeLogindBus::OnNewConnection(GDBusServer*, GDBusConnection* connection, gpointer self)
{
    auto& bus = *static_cast<CFakeLogindBus*>(self);
    g_dbus_connection_add_filter(connection, OnMessage, self, nullptr);
    const std::lock_guard guard(bus.m_lock);
    bus.m_connections.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
    return TRUE;
}

// Every call is answered here, before GDBus would look for a registered object.
GDBusMessage* CFakeLogindBus::OnMessage(GDBusConnection* connection, GDBusMessage* message,
                                        gboolean incoming, gpointer self)
{
    // Outgoing messages, signals and replies pass through untouched; only incoming calls are
    // answered here.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    static_cast<CFakeLogindBus*>(self)->Answer(connection, message);
    // The filter owns the message it is given: dropping it and returning nullptr means nothing
    // else handles the call.
    g_object_unref(message);
    return nullptr;
}

void CFakeLogindBus::Answer(GDBusConnection* connection, GDBusMessage* call)
{
    const std::string method = g_dbus_message_get_member(call);
    // The reply is made before any branch, so every call gets one, whether its method is known or
    // not.
    GDBusMessage* reply = g_dbus_message_new_method_reply(call);
    std::string recorded = method;
    if (method == "Hello") {
        // The client is given a unique name that differs from logind's.
        g_dbus_message_set_body(reply, g_variant_new("(s)", ":1.1"));
    } else if (method == "GetNameOwner") {
        g_dbus_message_set_body(reply, g_variant_new("(s)", kLogindUniqueName));
    } else if (method == "Inhibit") {
        const gchar *what, *who, *why, *mode;
        // The &s formats borrow strings from the call's body, and these stay valid while the call
        // is alive.
        g_variant_get(g_dbus_message_get_body(call), "(&s&s&s&s)", &what, &who, &why, &mode);
        recorded += std::string(" ") + what + " " + who + " " + why + " " + mode;
        int ends[2];
        // When pipe fails, the reply is still sent, with no descriptor and an empty body.
        if (pipe(ends) == 0) {
            const std::lock_guard guard(m_lock);
            // The position of this read end in m_locks is the index that Released takes, counting
            // Inhibit calls from 0.
            m_locks.push_back(ends[0]);
            GUnixFDList* handed = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes it
            g_dbus_message_set_unix_fd_list(reply, handed);
            g_object_unref(handed);
            // The handle value 0 is the position of the write end in the descriptor list attached
            // to the reply.
            g_dbus_message_set_body(reply, g_variant_new("(h)", 0));
        }
    }
    // Anything else (AddMatch, RemoveMatch...) is simply acknowledged.
    {
        const std::lock_guard guard(m_lock);
        // The call is recorded before its reply goes out.
        m_calls.push_back(recorded);
    }
    g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                   nullptr);
    g_object_unref(reply);
}

}  // namespace Mirlo::Test
