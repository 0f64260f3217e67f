/*
 * Simulates an older instrument behind its kernel driver: the host reaches it through I/O-control
 * codes and two bulk pipes rather than through plain control transfers. A passed-through setup is
 * answered either from the driver's configuration or by the shared ControlIn. Each bulk OUT
 * transfer goes whole to the hosted instrument as one frame. Event records queue in m_events until
 * the host fetches them, and they are signalled to the single registered token; public calls reach
 * that bus-thread state through Link().Invoke.
 */
#include "sim/older/SimDriverInstrument.h"

#include "sim/bus/SimLink.h"
#include "usb/ids/DriverCodes.h"

#include <cstring>

namespace Mirlo::USB::Platform {

namespace {

namespace Codes = Ids::DriverCodes;

const SimDriverConfig& DefaultConfig()
{
    static const SimDriverConfig config;
    return config;
}

// Full-speed bulk packets, as the older instruments had.
constexpr uint16_t kBulkPacketSize = 64;
// Device to host, vendor request, to the interface.
constexpr uint8_t kVendorInterfaceIn = 0xC1;
constexpr uint8_t kPortTypeRequest = 9;
constexpr uint8_t kDescriptionRequest = 6;
// The string descriptor that names the interface; the device descriptor names the others.
constexpr uint8_t kInterfaceNameString = 4;

std::vector<uint8_t> U16(uint16_t value)
{
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

std::vector<uint8_t> StringDescriptor(const std::string& text)
{
    // Turns ASCII into UTF-16LE after a length byte and a type byte: "Control" gives 2 + 2*7 = 16
    // bytes.
    std::vector<uint8_t> descriptor{static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (const char c : text) {
        descriptor.push_back(static_cast<uint8_t>(c));
        descriptor.push_back(0);
    }
    return descriptor;
}

}  // namespace

// Copied from one made once: a default made for each instrument trips an optimiser's false alarm
// about its strings.
CSimDriverInstrument::CSimDriverInstrument() : CSimDriverInstrument(DefaultConfig()) {}

// The base is built first, from config.instrument, before config is moved into m_config.
// m_refusedCodes is declared after m_config, so it copies from the moved-in copy.
CSimDriverInstrument::CSimDriverInstrument(SimDriverConfig config)
    : CSimHostedLumaro(config.instrument, kBulkIn, kBulkOut)
    , m_config(std::move(config))
    , m_refusedCodes(m_config.refusedCodes)
{
}

void CSimDriverInstrument::RaiseEvent(const std::array<uint8_t, 16>& record)
{
    // m_events and m_registeredEvent are touched only on the bus thread, hence Invoke. With no
    // token registered, the record just waits in the queue.
    Link().Invoke([&] {
        m_events.push_back(record);
        if (m_registeredEvent)
            Link().SignalEvent(*m_registeredEvent);
    });
}

void CSimDriverInstrument::StopTakingData()
{
    OnStopTakingData();
}

void CSimDriverInstrument::Refuse(std::set<uint32_t> codes)
{
    // While unplugged, the set is replaced directly. While plugged, the change goes through the
    // bus thread that reads the set.
    if (IsPlugged())
        Link().Invoke([&] { m_refusedCodes = std::move(codes); });
    else
        m_refusedCodes = std::move(codes);
}

bool CSimDriverInstrument::IsEventRegistered()
{
    bool registered = false;
    // The flag is read after Invoke returns, so this relies on Invoke having run the lambda by
    // then.
    Link().Invoke([&] { registered = m_registeredEvent.has_value(); });
    return registered;
}

std::vector<PipeInfo> CSimDriverInstrument::GetPipes()
{
    return {{PipeType::Bulk, kBulkIn, kBulkPacketSize},
            {PipeType::Bulk, kBulkOut, kBulkPacketSize}};
}

std::optional<std::vector<uint8_t>> CSimDriverInstrument::OnControl(const SetupPacket&,
                                                                    std::span<const uint8_t>)
{
    // Control transfers reach this device only as kControlPassThrough requests, so a direct one is
    // refused.
    return std::nullopt;  // reached through its driver only
}

void CSimDriverInstrument::OnBulkOut(uint8_t, std::vector<uint8_t> transfer)
{
    Instrument().ReceiveFrame(std::move(transfer));
}

std::optional<std::vector<uint8_t>> CSimDriverInstrument::OnIoControl(uint32_t code,
                                                                      std::span<const uint8_t> in)
{
    // The refused codes are checked before any code is served, so a refused code fails even for
    // event registration.
    if (m_refusedCodes.contains(code))
        return std::nullopt;
    switch (code) {
    case Codes::kDriverName:
        return std::vector<uint8_t>(m_config.driverName.begin(), m_config.driverName.end());
    // Each index code answers one byte: the string index that the host then asks for through a
    // passed-through GET_DESCRIPTOR.
    case Codes::kManufacturerIndex: return std::vector<uint8_t>{::Sim::kStringManufacturer};
    case Codes::kProductIndex: return std::vector<uint8_t>{::Sim::kStringProduct};
    case Codes::kSerialNumberIndex: return std::vector<uint8_t>{::Sim::kStringSerialNumber};
    case Codes::kInterfaceNameIndex: return std::vector<uint8_t>{kInterfaceNameString};
    case Codes::kInterfaceNumber: return U16(m_config.interfaceNumber);
    case Codes::kControlPassThrough: return PassThrough(in);
    case Codes::kRegisterEvent: {
        uint64_t token = 0;
        if (in.size() != sizeof token)
            return std::nullopt;
        // The token is the 8 input bytes in host byte order, and a new registration replaces the
        // old one. An empty answer means success; a missing one means the driver refused.
        std::memcpy(&token, in.data(), sizeof token);
        m_registeredEvent = token;
        // Records that wait already are announced at once.
        if (!m_events.empty())
            Link().SignalEvent(token);
        return std::vector<uint8_t>{};
    }
    case Codes::kUnregisterEvent: {
        uint64_t token = 0;
        if (in.size() != sizeof token)
            return std::nullopt;
        std::memcpy(&token, in.data(), sizeof token);
        // Only the registered token can be removed. Any other token leaves the registration in
        // place and is refused.
        if (m_registeredEvent != token)
            return std::nullopt;
        m_registeredEvent.reset();
        return std::vector<uint8_t>{};
    }
    case Codes::kGetEventRecord: {
        if (m_events.empty())
            return std::vector<uint8_t>{};
        const std::array<uint8_t, 16> record = m_events.front();
        m_events.pop_front();
        return std::vector<uint8_t>(record.begin(), record.end());
    }
    default: return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>>
CSimDriverInstrument::PassThrough(std::span<const uint8_t> in) const
{
    if (in.size() != 8)
        return std::nullopt;
    // The fields are little-endian: the bytes 80 06 00 01 00 00 12 00 give request type 0x80,
    // request 6, value 0x0100 and length 18, which asks for the full device descriptor.
    const ::Sim::SetupPacket setup{in[0], in[1], static_cast<uint16_t>(in[2] | in[3] << 8),
                                   static_cast<uint16_t>(in[4] | in[5] << 8),
                                   static_cast<uint16_t>(in[6] | in[7] << 8)};
    std::optional<std::vector<uint8_t>> answer;
    if (setup.requestType == kVendorInterfaceIn && setup.request == kPortTypeRequest)
        answer = U16(m_config.portType);
    else if (setup.requestType == kVendorInterfaceIn && setup.request == kDescriptionRequest)
        answer = std::vector<uint8_t>(m_config.description.begin(), m_config.description.end());
    else if (setup.value == (0x0300 | kInterfaceNameString))
        answer = StringDescriptor(m_config.interfaceName);
    else
        answer = ::Sim::ControlIn(Identity(), setup);
    if (answer && answer->size() > setup.length)
        answer->resize(setup.length);
    return answer;
}

void CSimDriverInstrument::OnAttach(const ::Sim::UsbIdentity& identity)
{
    ::Sim::UsbIdentity own = identity;
    // Only the product id is swapped for the configured one; the rest of the identity is reported
    // as given.
    own.productId = m_config.productId;
    CSimHostedLumaro::OnAttach(own);
}

}  // namespace Mirlo::USB::Platform
