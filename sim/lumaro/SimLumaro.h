#pragma once

#include "sim/lumaro/Config.h"
#include "sim/lumaro/ControlTarget.h"
#include "sim/lumaro/DevicePort.h"
#include "sim/lumaro/Flash.h"
#include "sim/lumaro/SimCtrl.h"
#include "sim/lumaro/SimIT.h"
#include "sim/lumaro/SimUI.h"
#include "sim/lumaro/Transport.h"
#include "sim/lumaro/UsbIdentity.h"
#include "sim/lumaro/WireFrame.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Sim {

// The simulated Lumaro: its firmware's side of Ctrl (every mode), IT and UI (update mode), its
// flash, its reboots and its display, with the delays and faults of its Config. It works one
// request at a time, as the firmware does: a request is handled when it arrives, its answer
// leaves after the request's time, and only then is the next request taken up.
//
// Not thread-safe: the transport makes every call, and runs every scheduled task, on one thread.
// The transport must outlive it; tasks it scheduled do nothing once it is gone.
class CSimLumaro final : private IControlTarget {
public:
    // Off the bus until PlugIn, running the OS of config.os with the factory package in flash.
    CSimLumaro(Config config, IScheduler& scheduler, IHostLink& host);
    ~CSimLumaro() override;

    CSimLumaro(const CSimLumaro&) = delete;
    CSimLumaro& operator=(const CSimLumaro&) = delete;

    // --- the transport's side ---

    // The cable goes in: the instrument attaches at once (during a reboot, in its new mode).
    void PlugIn();
    // The cable comes out: it detaches at once, drops whatever it was doing and stays away.
    void Unplug();
    // One bulk OUT transfer from the host. Ignored while off the bus, and once it takes no data.
    void ReceiveFrame(std::vector<uint8_t> frame);

    bool IsOnBus() const { return m_onBus; }
    bool IsHeldByAnotherApplication() const { return m_config.scenario.heldByAnotherApplication; }
    UsbIdentity GetIdentity() const;

    // --- what tests and the demo look at ---

    uint8_t GetRunMode() const override { return m_mode; }
    // The OS it boots: what it left the factory with, or the last valid image found in flash.
    FirmwareVersion GetInstalledOs() const { return m_os; }
    uint32_t GetRebootCount() const { return m_reboots; }
    // The time it has spent on its own since it was made, by its timing: on each request until
    // the answer left (erasing and writing included), and on each reboot until it was back on
    // the bus.
    std::chrono::milliseconds GetBusyTime() const { return m_busy; }
    const CFlash& GetFlash() const { return m_flash; }
    const DisplayModel& GetDisplay() const { return m_display; }
    // Every frame received while on the bus and every frame sent, in order.
    const std::vector<WireFrame>& GetWire() const { return m_wire; }
    void ClearWire() { m_wire.clear(); }
    const Config& GetConfig() const { return m_config; }

private:
    // A host frame waiting to be handled, and what to do to its answer.
    struct Request {
        std::vector<uint8_t> bytes;
        std::optional<FrameDamage> damage;
    };

    // IControlTarget
    std::optional<FirmwareVersion> GetComponentVersion(uint8_t component) const override;
    std::vector<std::pair<uint8_t, uint8_t>> GetProtocols() const override;
    void Reboot(uint8_t mode) override;
    void SetSerialNumber(uint32_t serial) override;

    // Runs task after ms unless the instrument left the bus (or was destroyed) meanwhile.
    void After(uint32_t ms, std::function<void()> task);
    void Attach();
    void Detach();
    void Boot(uint8_t mode);
    void HandleNext();
    // Handles the request now; its answer leaves, and the next request is taken up, once its time
    // has passed.
    void Handle(std::span<const uint8_t> request, std::optional<FrameDamage> damage);
    void Transmit(std::vector<uint8_t> frame, std::optional<FrameDamage> damage);
    bool IsRequest(const std::optional<RequestRef>& ref, const WireFrame& frame,
                   uint32_t occurrence) const;

    Config m_config;
    IScheduler& m_scheduler;
    IHostLink& m_host;
    CFlash m_flash;
    DisplayModel m_display;
    CDevicePort m_port;
    CSimCtrl m_ctrl{m_port, *this};
    std::unique_ptr<CSimIT> m_it;
    std::unique_ptr<CSimUI> m_ui;

    uint8_t m_mode;
    FirmwareVersion m_os;
    std::string m_serialNumber;
    uint32_t m_reboots = 0;
    std::chrono::milliseconds m_busy{0};
    bool m_pluggedIn = false;
    bool m_onBus = false;
    bool m_takingData = true;  // false: hangs until it comes onto the bus again
    // Replaced whenever the instrument leaves the bus: tasks of an earlier stay find it expired.
    std::shared_ptr<const bool> m_stay = std::make_shared<const bool>(true);
    std::deque<Request> m_inbox;
    bool m_handling = false;  // a request's answer is still to leave
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_requestsSeen;
    std::vector<WireFrame> m_wire;
};

}  // namespace Sim
