#pragma once

#include <gio/gio.h>

#include <string>

namespace Lumaro::Linux {

// An inhibitor lock of logind's: it lasts while its descriptor is open, and ends with this object.
class CInhibitorLock {
public:
    CInhibitorLock() = default;
    explicit CInhibitorLock(int descriptor) : m_descriptor(descriptor) {}
    ~CInhibitorLock();
    CInhibitorLock(CInhibitorLock&& other) noexcept;
    CInhibitorLock& operator=(CInhibitorLock&& other) noexcept;

    bool IsHeld() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

// A connection of our own to the system bus, for talking to logind; closed with this object.
// Not GIO's shared connection: that one ends the process when the bus goes away. Without a system
// bus the connection is absent and everything asked of it gives nothing.
class CLogindBus {
public:
    CLogindBus();
    ~CLogindBus();
    CLogindBus(const CLogindBus&) = delete;
    CLogindBus& operator=(const CLogindBus&) = delete;

    bool IsConnected() const { return m_bus != nullptr; }

    // Asks logind for a lock on what ("sleep", "sleep:idle") in a mode ("block", "delay"), naming
    // who takes it and why; no lock when logind gives none. Waits for logind's answer a few
    // seconds at most.
    CInhibitorLock Inhibit(const char* what, const std::string& who, const char* why,
                           const char* mode) const;

    // Calls handler(sleeping, data) for each of logind's PrepareForSleep signals, on the main
    // context that is the thread's default when this is called, until Unsubscribe or the end of
    // the connection.
    using SleepHandler = void (*)(bool sleeping, void* data);
    void SubscribePrepareForSleep(SleepHandler handler, void* data);
    void Unsubscribe();

private:
    static void OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant* parameters, gpointer self);

    GDBusConnection* m_bus = nullptr;
    guint m_subscription = 0;
    SleepHandler m_handler = nullptr;
    void* m_handlerData = nullptr;
};

}  // namespace Lumaro::Linux
