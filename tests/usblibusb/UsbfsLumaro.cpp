/*
 * Emulates the instrument's usbfs device node for umockdev. Ioctls from a client such as libusb
 * arrive through the handle-ioctl signal and are answered from per-client state under m_lock. The
 * simulator runs on m_thread and calls back through Schedule, OnAttach, OnDetach, OnFrame and
 * OnStopTakingData. A submitted URB completes at once as an ioctl but is held as an Urb: control
 * requests are answered from the identity, OUT data is gathered until the transfer ends and is
 * then posted to the simulator, and IN URBs wait per endpoint for frames. Finished URBs queue per
 * client until reaped. Each attach starts a new stay, and clients opened in an earlier stay get
 * ENODEV.
 */
#include "tests/usblibusb/UsbfsLumaro.h"

#include "tests/usblibusb/UsbfsTestbed.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace Mirlo::Test {

namespace {

constexpr uint8_t kVendorSpecific = 0xFF;
constexpr uint8_t kBulk = 2;
constexpr uint8_t kInterrupt = 3;
constexpr std::size_t kSetupSize = 8;

// Builds one vendor-specific interface with three endpoints, in the order interrupt in, bulk in,
// bulk out. The transfer tests expect that order from QueryPipes.
std::vector<uint8_t> LumaroDescriptors(const Sim::UsbIdentity& identity)
{
    std::vector<uint8_t> interface = CUsbfsTestbed::Interface(0, kVendorSpecific, 3);
    for (const auto& endpoint :
         {CUsbfsTestbed::Endpoint(CUsbfsLumaro::kInterruptIn, kInterrupt, 16),
          CUsbfsTestbed::Endpoint(CUsbfsLumaro::kBulkIn, kBulk, CUsbfsLumaro::kPacketSize),
          CUsbfsTestbed::Endpoint(CUsbfsLumaro::kBulkOut, kBulk, CUsbfsLumaro::kPacketSize)})
        interface.insert(interface.end(), endpoint.begin(), endpoint.end());
    return CUsbfsTestbed::Descriptors(identity.vendorId, identity.productId, interface);
}

}  // namespace

// One submitted URB: its record and buffer as umockdev resolved them from the client's memory;
// what the handler writes there goes back to the client when the URB is reaped.
struct CUsbfsLumaro::Urb {
    // Takes over the references to the record and to the buffer, which may be null. The destructor
    // drops them.
    Urb(UMockdevIoctlClient* owner, UMockdevIoctlData* record, UMockdevIoctlData* data)
        : client(owner)
        , urb(record)
        , buffer(data)
    {
    }
    ~Urb()
    {
        if (buffer != nullptr)
            g_object_unref(buffer);
        g_object_unref(urb);
    }
    Urb(const Urb&) = delete;
    Urb& operator=(const Urb&) = delete;

    usbdevfs_urb& Fields() const { return *reinterpret_cast<usbdevfs_urb*>(urb->data); }
    uint8_t* Bytes() const { return buffer != nullptr ? buffer->data : nullptr; }

    UMockdevIoctlClient* client;
    UMockdevIoctlData* urb;
    UMockdevIoctlData* buffer;
};

// One open node: the stay on the bus it was opened in, its claims and its URBs to be reaped.
struct CUsbfsLumaro::Client {
    // Compared with m_stay on each request. A client whose stay differs is treated as absent.
    uint32_t stay = 0;
    std::set<uint32_t> claimed;
    std::deque<std::unique_ptr<Urb>> done;
};

// The simulator gets this object as its scheduler and its host link, so its timers and its USB
// traffic come back here. The scenario can start the interface claimed elsewhere.
CUsbfsLumaro::CUsbfsLumaro(CUsbfsTestbed& testbed, std::string sysname, Sim::Config config)
    : m_testbed(testbed)
    , m_sysname(std::move(sysname))
    , m_handler(umockdev_ioctl_base_new())
    , m_claimedElsewhere(config.scenario.heldByAnotherApplication)
    , m_instrument(std::make_unique<Sim::CSimLumaro>(std::move(config),
                                                     static_cast<Sim::IScheduler&>(*this),
                                                     static_cast<Sim::IHostLink&>(*this)))
{
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(m_handler, "client-connected", G_CALLBACK(OnConnected), this);
    g_signal_connect(m_handler, "client-vanished", G_CALLBACK(OnVanished), this);
}

CUsbfsLumaro::~CUsbfsLumaro()
{
    // Disconnects before dropping the reference, so a handler still held elsewhere no longer calls
    // into this object.
    g_signal_handlers_disconnect_by_data(m_handler, this);
    g_object_unref(m_handler);
}

void CUsbfsLumaro::PlugIn()
{
    // Runs on the task thread, as the simulator does, and returns once it has.
    m_thread.Invoke([this] { m_instrument->PlugIn(); });
}

void CUsbfsLumaro::Unplug()
{
    m_thread.Invoke([this] { m_instrument->Unplug(); });
}

void CUsbfsLumaro::SetClaimedElsewhere(bool claimed)
{
    const std::lock_guard guard(m_lock);
    m_claimedElsewhere = claimed;
}

void CUsbfsLumaro::Inspect(const std::function<void(Sim::CSimLumaro&)>& fn)
{
    m_thread.Invoke([&] { fn(*m_instrument); });
}

std::string CUsbfsLumaro::Node() const
{
    const std::lock_guard guard(m_lock);
    // Empty while the device is off the bus.
    return m_onBus ? m_node : std::string();
}

uint32_t CUsbfsLumaro::ZeroPacketWrites() const
{
    const std::lock_guard guard(m_lock);
    return m_zeroPacketWrites;
}

// --- the instrument's side ---

void CUsbfsLumaro::Schedule(uint32_t delayMs, std::function<void()> task)
{
    m_thread.Post(std::chrono::milliseconds(delayMs), std::move(task));
}

void CUsbfsLumaro::OnAttach(const Sim::UsbIdentity& identity)
{
    std::vector<uint8_t> descriptors = LumaroDescriptors(identity);
    {
        const std::lock_guard guard(m_lock);
        // A new stay makes earlier clients and their claims stale. It also clears any partial OUT
        // data and queued IN frames.
        ++m_stay;
        m_onBus = true;
        m_takingOut = true;
        m_identity = identity;
        m_sentIn.clear();
        m_undelimitedOut.clear();
    }
    // m_lock is not held while Add hands m_handler to the testbed. The node name is stored
    // afterwards.
    const std::string node = m_testbed.Add({m_sysname, std::move(descriptors)}, m_handler);
    const std::lock_guard guard(m_lock);
    m_node = node;
}

void CUsbfsLumaro::OnDetach()
{
    {
        const std::lock_guard guard(m_lock);
        m_onBus = false;
        // What waits for the device fails as the kernel fails it when a device disconnects.
        for (auto& [endpoint, waiting] : m_waiting) {
            while (!waiting.empty()) {
                std::unique_ptr<Urb> urb = std::move(waiting.front());
                waiting.pop_front();
                CompleteLocked(std::move(urb), -ENODEV, 0);
            }
        }
    }
    // The node is removed after the lock is released. The waiting URBs have already been moved to
    // their clients' reap queues.
    m_testbed.Remove(m_sysname);
}

void CUsbfsLumaro::OnFrame(std::vector<uint8_t> frame)
{
    const std::lock_guard guard(m_lock);
    // Frames from the simulator queue on bulk in and go to the waiting reads in order.
    m_sentIn[kBulkIn].push_back(std::move(frame));
    ServeInLocked(kBulkIn);
}

void CUsbfsLumaro::OnStopTakingData()
{
    const std::lock_guard guard(m_lock);
    // From now on, OUT URBs are parked in m_waiting. They stay pending until discarded or until
    // the device detaches.
    m_takingOut = false;
}

// --- usbfs ---

gboolean CUsbfsLumaro::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    static_cast<CUsbfsLumaro*>(self)->Ioctl(client);
    // TRUE tells umockdev that the ioctl was handled here.
    return TRUE;
}

void CUsbfsLumaro::OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto& lumaro = *static_cast<CUsbfsLumaro*>(self);
    const std::lock_guard guard(lumaro.m_lock);
    // A node opened while the device is away belongs to no stay: every request on it fails.
    lumaro.m_clients[client].stay = lumaro.m_onBus ? lumaro.m_stay : 0;
}

void CUsbfsLumaro::OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto& lumaro = *static_cast<CUsbfsLumaro*>(self);
    const std::lock_guard guard(lumaro.m_lock);
    for (auto& [endpoint, waiting] : lumaro.m_waiting)
        std::erase_if(waiting, [client](const auto& urb) { return urb->client == client; });
    lumaro.m_clients.erase(client);
}

void CUsbfsLumaro::Ioctl(UMockdevIoctlClient* client)
{
    std::unique_lock held(m_lock);
    // Creates an entry, with stay 0, for a client that has none yet.
    Client& state = m_clients[client];
    const bool present = m_onBus && state.stay == m_stay;
    const gulong request = umockdev_ioctl_client_get_request(client);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                              0, sizeof(uint32_t), nullptr);
        // The capabilities reported to the client: zero packets, bulk continuation, no packet size
        // limit, and reaping after a disconnect.
        const uint32_t offered = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                 USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                 USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        std::memcpy(caps->data, &offered, sizeof offered);
        g_object_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    case USBDEVFS_REAPURBNDELAY:
    case USBDEVFS_REAPURB:
        // Reaping stays possible after a disconnect, so that libusb learns what became of its URBs.
        Reap(client, state);
        return;
    case USBDEVFS_DISCARDURB: Discard(client, state); return;
    default: break;
    }
    // Every other request needs the device present in this client's stay.
    if (!present) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    switch (request) {
    case USBDEVFS_SUBMITURB: Submit(client, state); return;
    case USBDEVFS_CLAIMINTERFACE: Claim(client, state, true); return;
    case USBDEVFS_RELEASEINTERFACE: Claim(client, state, false); return;
    // Any request not handled here gets ENOTTY.
    default: umockdev_ioctl_client_complete(client, -1, ENOTTY); return;
    }
}

void CUsbfsLumaro::Claim(UMockdevIoctlClient* client, Client& state, bool claim)
{
    UMockdevIoctlData* number = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                            0, sizeof(uint32_t), nullptr);
    uint32_t interface = 0;
    std::memcpy(&interface, number->data, sizeof interface);
    g_object_unref(number);
    if (!claim) {
        // Releasing an interface this client does not hold gives EINVAL.
        const bool held = state.claimed.erase(interface) > 0;
        umockdev_ioctl_client_complete(client, held ? 0 : -1, held ? 0 : EINVAL);
        return;
    }
    // Claims die with the stay they were made in.
    const bool elsewhere =
        m_claimedElsewhere || std::ranges::any_of(m_clients, [&](const auto& other) {
            return &other.second != &state && other.second.stay == m_stay &&
                   other.second.claimed.contains(interface);
        });
    if (elsewhere) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return;
    }
    state.claimed.insert(interface);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void CUsbfsLumaro::Submit(UMockdevIoctlClient* client, Client&)
{
    UMockdevIoctlData* record = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                            0, sizeof(usbdevfs_urb), nullptr);
    const auto& fields = *reinterpret_cast<const usbdevfs_urb*>(record->data);
    // The buffer is resolved only for a positive length. Otherwise Bytes() returns null.
    UMockdevIoctlData* data =
        fields.buffer_length > 0
            ? umockdev_ioctl_data_resolve(record, offsetof(usbdevfs_urb, buffer),
                                          static_cast<gsize>(fields.buffer_length), nullptr)
            : nullptr;
    auto urb = std::make_unique<Urb>(client, record, data);
    // The submit succeeds before the URB is handled. Its outcome reaches the client only through a
    // reap.
    umockdev_ioctl_client_complete(client, 0, 0);

    const usbdevfs_urb& submitted = urb->Fields();
    // Control requests first. Then bit 7 of the endpoint address picks OUT (clear) or IN (set).
    if (submitted.type == USBDEVFS_URB_TYPE_CONTROL)
        AnswerControlLocked(std::move(urb));
    else if ((submitted.endpoint & 0x80) == 0)
        TakeOutLocked(std::move(urb));
    else {
        const uint8_t endpoint = submitted.endpoint;
        m_waiting[endpoint].push_back(std::move(urb));
        ServeInLocked(endpoint);
    }
}

void CUsbfsLumaro::AnswerControlLocked(std::unique_ptr<Urb> urb)
{
    const usbdevfs_urb& fields = urb->Fields();
    const uint8_t* bytes = urb->Bytes();
    // A control URB must hold at least the 8-byte setup packet.
    if (fields.buffer_length < static_cast<int>(kSetupSize) || bytes == nullptr) {
        CompleteLocked(std::move(urb), -EINVAL, 0);
        return;
    }
    // wValue, wIndex and wLength are read little-endian from bytes 2 to 7.
    const Sim::SetupPacket setup{bytes[0], bytes[1],
                                 static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
                                 static_cast<uint16_t>(bytes[4] | bytes[5] << 8),
                                 static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
    // The instrument takes no control data: an OUT request stalls.
    const auto answer =
        (setup.requestType & 0x80) != 0 ? Sim::ControlIn(m_identity, setup) : std::nullopt;
    if (!answer) {
        CompleteLocked(std::move(urb), -EPIPE, 0);
        return;
    }
    const std::size_t room = static_cast<std::size_t>(fields.buffer_length) - kSetupSize;
    // The answer is cut to the room after the setup and to wLength. For example, an 18-byte answer
    // with wLength 8 gives 8 bytes.
    const std::size_t count = std::min({answer->size(), room, std::size_t{setup.length}});
    std::memcpy(urb->Bytes() + kSetupSize, answer->data(), count);
    CompleteLocked(std::move(urb), 0, static_cast<int>(count));
}

void CUsbfsLumaro::TakeOutLocked(std::unique_ptr<Urb> urb)
{
    const usbdevfs_urb& fields = urb->Fields();
    if (!m_takingOut) {
        const uint8_t endpoint = fields.endpoint;
        m_waiting[endpoint].push_back(std::move(urb));
        return;
    }
    const auto length = static_cast<std::size_t>(fields.buffer_length);
    if (length > 0)
        m_undelimitedOut.insert(m_undelimitedOut.end(), urb->Bytes(), urb->Bytes() + length);
    const bool zeroPacket = (fields.flags & USBDEVFS_URB_ZERO_PACKET) != 0;
    m_zeroPacketWrites += zeroPacket ? 1 : 0;
    // The device takes packets until a short one ends the transfer.
    const bool ends = length % kPacketSize != 0 || length == 0 || zeroPacket;
    CompleteLocked(std::move(urb), 0, static_cast<int>(length));
    if (!ends)
        return;
    // The gathered bytes move into the task, which leaves m_undelimitedOut empty. The simulator
    // gets them on its own thread, outside m_lock.
    m_thread.Post(
        std::chrono::milliseconds(0),
        [this, frame = std::exchange(m_undelimitedOut, {})] { m_instrument->ReceiveFrame(frame); });
}

void CUsbfsLumaro::ServeInLocked(uint8_t endpoint)
{
    auto& waiting = m_waiting[endpoint];
    auto& sent = m_sentIn[endpoint];
    // Pairs waiting URBs with queued frames, oldest first, until one side runs out.
    while (!waiting.empty() && !sent.empty()) {
        std::unique_ptr<Urb> urb = std::move(waiting.front());
        waiting.pop_front();
        std::vector<uint8_t>& chunk = sent.front();
        const std::size_t count =
            std::min(chunk.size(), static_cast<std::size_t>(urb->Fields().buffer_length));
        if (count > 0)
            std::memcpy(urb->Bytes(), chunk.data(), count);
        // A read shorter than the transfer takes the rest next time.
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
        if (chunk.empty())
            sent.pop_front();
        CompleteLocked(std::move(urb), 0, static_cast<int>(count));
    }
}

void CUsbfsLumaro::CompleteLocked(std::unique_ptr<Urb> urb, int status, int length)
{
    urb->Fields().status = status;
    urb->Fields().actual_length = length;
    const auto client = m_clients.find(urb->client);
    // A URB whose client has vanished is dropped here.
    if (client != m_clients.end())
        client->second.done.push_back(std::move(urb));
}

void CUsbfsLumaro::Reap(UMockdevIoctlClient* client, Client& state)
{
    if (state.done.empty()) {
        // Both reap requests get EAGAIN when nothing is done, so the blocking reap also returns at
        // once.
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return;
    }
    const std::unique_ptr<Urb> urb = std::move(state.done.front());
    state.done.pop_front();
    UMockdevIoctlData* where = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                           sizeof(void*), nullptr);
    // Returns the URB's address in the client's memory through the client's pointer argument, as
    // usbfs reports which URB was reaped.
    umockdev_ioctl_data_set_ptr(where, 0, urb->urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(where);
}

void CUsbfsLumaro::Discard(UMockdevIoctlClient* client, Client&)
{
    gulong address = 0;
    // The argument is the URB's client address itself, not a pointer to read through.
    std::memcpy(&address, umockdev_ioctl_client_get_arg(client)->data, sizeof address);
    for (auto& [endpoint, waiting] : m_waiting) {
        const auto found = std::ranges::find_if(waiting, [&](const auto& urb) {
            return urb->client == client && urb->urb->client_addr == address;
        });
        if (found == waiting.end())
            continue;
        std::unique_ptr<Urb> urb = std::move(*found);
        waiting.erase(found);
        // The discarded URB is reaped later with status -ENOENT.
        CompleteLocked(std::move(urb), -ENOENT, 0);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    // A URB that is no longer waiting, for example one already completed, cannot be discarded and
    // gives EINVAL.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

}  // namespace Mirlo::Test
