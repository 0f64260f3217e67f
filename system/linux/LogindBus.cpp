/*
 * Opens a private connection to the system D-Bus and wraps two logind requests. Inhibit returns
 * the lock's file descriptor inside a move-only CInhibitorLock, which closes it.
 * SubscribePrepareForSleep forwards the signal's boolean to a plain function pointer along with
 * its data. The constructor may leave m_bus null, so each method checks it first. The destructor
 * unsubscribes before it closes and releases the connection.
 */
#include "system/linux/LogindBus.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace Lumaro::Linux {

namespace {

constexpr char kLogind[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";
// logind answers at once; a bus that does not must not hold up the caller (the window, or a
// watcher that is being stopped) for long.
constexpr int kReplyTimeoutMs = 3000;

// These deleters let unique_ptr release GLib objects and strings on every return path.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};

}  // namespace

// -1 marks "no lock"; closing the descriptor is what releases logind's inhibitor.
CInhibitorLock::~CInhibitorLock()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

CInhibitorLock::CInhibitorLock(CInhibitorLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

CInhibitorLock& CInhibitorLock::operator=(CInhibitorLock&& other) noexcept
{
    // Without this check a self-move would close the descriptor, keep its stale number, and close
    // it again in the destructor.
    if (this != &other) {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

CLogindBus::CLogindBus()
{
    // Without a system bus address, m_bus stays null and every later call gives nothing.
    const std::unique_ptr<gchar, GFree> address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    if (!address)
        return;
    // MESSAGE_BUS_CONNECTION makes GDBus register with the bus, which is needed to reach logind by
    // its well-known name. On failure this returns null.
    m_bus = g_dbus_connection_new_for_address_sync(
        address.get(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

CLogindBus::~CLogindBus()
{
    if (m_bus == nullptr)
        return;
    Unsubscribe();
    // Unsubscribe runs first so that no PrepareForSleep callback can reach this object after the
    // connection goes away.
    g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
    g_object_unref(m_bus);
}

CInhibitorLock CLogindBus::Inhibit(const char* what, const std::string& who, const char* why,
                                   const char* mode) const
{
    if (m_bus == nullptr)
        return {};
    GUnixFDList* received = nullptr;
    // logind's reply holds an index into the attached descriptor list, not the descriptor itself.
    // Passing the expected type "(h)" makes GDBus give a null reply for any other shape.
    const std::unique_ptr<GVariant, GVariantUnref> reply(
        g_dbus_connection_call_with_unix_fd_list_sync(
            m_bus, kLogind, kLogindPath, kLogindManager, "Inhibit",
            g_variant_new("(ssss)", what, who.c_str(), why, mode), G_VARIANT_TYPE("(h)"),
            G_DBUS_CALL_FLAGS_NONE, kReplyTimeoutMs, nullptr, &received, nullptr, nullptr));
    // The list is wrapped at once so it is freed even when the reply is null.
    const std::unique_ptr<GUnixFDList, GObjectUnref> descriptors(received);
    if (!reply || !descriptors)
        return {};

    gint32 index = -1;
    g_variant_get(reply.get(), "(h)", &index);
    // The index must name an entry: with one descriptor, 0 passes and 1 is refused.
    if (index < 0 || index >= g_unix_fd_list_get_length(descriptors.get()))
        return {};
    // A duplicate that outlives the list.
    const int descriptor = g_unix_fd_list_get(descriptors.get(), index, nullptr);
    return descriptor >= 0 ? CInhibitorLock(descriptor) : CInhibitorLock();
}

void CLogindBus::SubscribePrepareForSleep(SleepHandler handler, void* data)
{
    if (m_bus == nullptr)
        return;
    // Only one subscription exists at a time, so a second call replaces the handler.
    Unsubscribe();
    m_handler = handler;
    m_handlerData = data;
    // this is passed as user data, which is why the destructor must unsubscribe before the object
    // goes. Subscription ids are non-zero, so 0 can mean "none".
    m_subscription = g_dbus_connection_signal_subscribe(
        m_bus, kLogind, kLogindManager, "PrepareForSleep", kLogindPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForSleep, this, nullptr);
}

void CLogindBus::Unsubscribe()
{
    if (m_subscription != 0)
        g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
    m_subscription = 0;
}

void CLogindBus::OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer self)
{
    // Any body other than a single boolean is ignored rather than misread. logind sends true
    // before sleeping and false after waking.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    const auto& bus = *static_cast<CLogindBus*>(self);
    bus.m_handler(sleeping != FALSE, bus.m_handlerData);
}

}  // namespace Lumaro::Linux
