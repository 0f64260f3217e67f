#pragma once

#include "sim/lumaro/SimLumaro.h"
#include "tests/usblibusb/TaskThread.h"

#include <glib.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace Mirlo::Test {

class CUsbfsTestbed;

// The simulated Lumaro behind an emulated usbfs device node: the kernel's side of the requests
// that libusb makes on the node (capabilities, claiming, submitting, reaping and discarding URBs),
// answered in this process through umockdev's ioctl handler. Control URBs get the instrument's
// descriptors and vendor requests; a bulk OUT transfer reaches it as one frame once a short or
// zero-length packet ends it (the zero-packet flag or a length that is no whole number of
// packets); each frame it sends completes the next bulk IN URB. Once it stops taking data, bulk
// OUT URBs wait until they are discarded. Its reboots take it off the bus (pending URBs fail with
// ENODEV, the node goes) and bring it back on the same port under a new device address.
//
// The instrument works on a thread of its own; look at it through Inspect.
class CUsbfsLumaro final : private Sim::IScheduler, private Sim::IHostLink {
public:
    static constexpr uint8_t kInterruptIn = 0x81;
    static constexpr uint8_t kBulkIn = 0x82;
    static constexpr uint8_t kBulkOut = 0x02;
    static constexpr uint16_t kPacketSize = 512;

    // On the port `sysname` ("1-1") of the test bed, which must outlive it. Unplugged.
    CUsbfsLumaro(CUsbfsTestbed& testbed, std::string sysname, Sim::Config config = {});
    ~CUsbfsLumaro() override;

    CUsbfsLumaro(const CUsbfsLumaro&) = delete;
    CUsbfsLumaro& operator=(const CUsbfsLumaro&) = delete;

    void PlugIn();
    void Unplug();
    // Another application's claim on the interface, as the Lumaro's held scenario starts it.
    void SetClaimedElsewhere(bool claimed);
    // Runs fn with the instrument on its thread and waits.
    void Inspect(const std::function<void(Sim::CSimLumaro&)>& fn);

    // The node of the current stay on the bus; empty while off it.
    std::string Node() const;
    // Bulk OUT URBs submitted with the zero-packet flag, over all stays.
    uint32_t ZeroPacketWrites() const;

private:
    struct Urb;
    struct Client;

    // Sim::IScheduler, Sim::IHostLink: on the instrument's thread.
    void Schedule(uint32_t delayMs, std::function<void()> task) override;
    void OnAttach(const Sim::UsbIdentity& identity) override;
    void OnDetach() override;
    void OnFrame(std::vector<uint8_t> frame) override;
    void OnStopTakingData() override;

    // umockdev's handler thread.
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    static void OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    static void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    void Ioctl(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client, Client& state);
    void Reap(UMockdevIoctlClient* client, Client& state);
    void Discard(UMockdevIoctlClient* client, Client& state);
    void Claim(UMockdevIoctlClient* client, Client& state, bool claim);

    // --- with the lock held ---
    void CompleteLocked(std::unique_ptr<Urb> urb, int status, int length);
    void ServeInLocked(uint8_t endpoint);
    void AnswerControlLocked(std::unique_ptr<Urb> urb);
    void TakeOutLocked(std::unique_ptr<Urb> urb);

    CUsbfsTestbed& m_testbed;
    const std::string m_sysname;
    UMockdevIoctlBase* m_handler;

    mutable std::mutex m_lock;
    uint32_t m_stay = 0;  // counts the stays on the bus; 0 before the first
    bool m_onBus = false;
    std::string m_node;
    Sim::UsbIdentity m_identity;  // as the instrument last attached
    bool m_claimedElsewhere;
    std::map<UMockdevIoctlClient*, Client> m_clients;
    bool m_takingOut = true;  // during this stay
    // URBs that wait for the device, by endpoint: IN URBs for its data, OUT URBs while it takes
    // none.
    std::map<uint8_t, std::deque<std::unique_ptr<Urb>>> m_waiting;
    std::map<uint8_t, std::deque<std::vector<uint8_t>>> m_sentIn;  // data for the IN URBs
    std::vector<uint8_t> m_undelimitedOut;  // OUT packets still waiting for their end
    uint32_t m_zeroPacketWrites = 0;

    std::unique_ptr<Sim::CSimLumaro> m_instrument;
    CTaskThread m_thread;  // the instrument's; stopped before the instrument goes
};

}  // namespace Mirlo::Test
