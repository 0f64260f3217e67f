#include "app/SleepInhibitor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <memory>

namespace {

// logind answers at once; a bus that does not must not freeze the window for long.
constexpr int kReplyTimeoutMs = 3000;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};

// Asks logind for a "block" lock on sleep and idle. The lock lasts as long as the returned
// descriptor stays open (the process's end closes it too); -1 if there is none to be had.
int TakeInhibitorLock(const std::string& who)
{
    // A connection of our own rather than GIO's shared one: that one ends the process when the
    // bus goes away, and this one is needed only for the one call.
    std::unique_ptr<gchar, GFree> address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    if (!address)
        return -1;
    std::unique_ptr<GDBusConnection, GObjectUnref> bus(g_dbus_connection_new_for_address_sync(
        address.get(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    if (!bus)
        return -1;

    GUnixFDList* received = nullptr;
    std::unique_ptr<GVariant, GVariantUnref> reply(g_dbus_connection_call_with_unix_fd_list_sync(
        bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep:idle", who.c_str(),
                      "Updating the instrument's operating system", "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kReplyTimeoutMs, nullptr, &received, nullptr,
        nullptr));
    std::unique_ptr<GUnixFDList, GObjectUnref> descriptors(received);
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    if (!reply || !descriptors)
        return -1;

    gint32 index = -1;
    g_variant_get(reply.get(), "(h)", &index);
    if (index < 0 || index >= g_unix_fd_list_get_length(descriptors.get()))
        return -1;
    // A duplicate that outlives the list.
    return g_unix_fd_list_get(descriptors.get(), index, nullptr);
}

}  // namespace

void CSleepInhibitor::Allow(bool allow)
{
    if (allow) {
        if (m_lock >= 0)
            close(m_lock);
        m_lock = -1;
    } else if (m_lock < 0) {
        m_lock = TakeInhibitorLock(m_who);
    }
}
