/*
 * Encodes one frame per message of the Ctrl, IT and UI protocols, with fields set to what an
 * instrument in update mode would send. The constructor wires a port of one body form to the three
 * endpoints. Each Frames method builds its messages on the matching endpoint through Named,
 * Acknowledged and Encode, and returns them tagged with the class name. The IT endpoint's version
 * is fixed at construction and flows into every IT frame and into CRpyProtocol.
 */
#include "fuzz/seeds/FrameWriter.h"

#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"

#include <algorithm>
#include <numeric>

namespace Fuzz::Seeds {

namespace {

namespace Ctrl = Kesta::Protocol::Ctrl;
namespace IT = Kesta::Protocol::IT;
namespace UI = Kesta::Protocol::UI;

// Sixteen bytes of data for the messages that carry some.
const uint8_t* SomeData()
{
    // The data is built once, on first use. The returned pointer stays valid for the rest of the
    // run, so messages can hold it.
    static const auto data = [] {
        std::array<uint8_t, 16> bytes{};
        // Counting up from 0xF0 gives the bytes 0xF0 to 0xFF, sixteen values without wrapping.
        std::iota(bytes.begin(), bytes.end(), uint8_t{0xF0});
        return bytes;
    }();
    return data.data();
}

// Both overloads return the frame tagged with the given name, and that name becomes part of the
// seed's file name.
template <typename Message>
NamedFrame Named(const char* name, Kesta::Port::CProtocolBase& protocol)
{
    // There is no fill, so the message is written with the fields its constructor gives it.
    return {name, Encode<Message>(protocol)};
}

template <typename Message, typename Fill>
NamedFrame Named(const char* name, Kesta::Port::CProtocolBase& protocol, Fill fill)
{
    return {name, Encode<Message>(protocol, fill)};
}

// Every acknowledgement says success.
template <typename Ack>
NamedFrame Acknowledged(const char* name, Kesta::Port::CProtocolBase& protocol)
{
    return Named<Ack>(name, protocol, [](Ack& ack) { ack.result = 0; });
}

}  // namespace

// Members are built in declaration order. m_window exists before m_ctrl takes it, and m_txBuffer
// is sized to the largest IT frame before m_it takes its data pointer and length. Reordering the
// declarations would hand those constructors unbuilt objects.
CFrameWriter::CFrameWriter(bool sevenBit, uint32_t itVersion)
    : m_port(sevenBit)
    , m_ctrl(m_window, m_port, m_window)
    , m_txBuffer(CITProtocol::LargestFrameSize(m_port))
    , m_it(m_port, m_window, m_window, m_txBuffer.data(), static_cast<uint32_t>(m_txBuffer.size()),
           false, itVersion)
    , m_ui(m_port, m_it)
{
}

std::vector<NamedFrame> CFrameWriter::CtrlFrames()
{
    Kesta::Port::CProtocolBase& ctrl = m_ctrl;
    // Read once, so that CRpyProtocol reports the version this writer's IT endpoint was built
    // with.
    const uint32_t itVersion = m_it.GetVersion();
    return {
        Named<Ctrl::CQryVersion>("CQryVersion", ctrl),
        Named<Ctrl::CRpyVersion>("CRpyVersion", ctrl,
                                 [](Ctrl::CRpyVersion& m) {
                                     // Each opaque field gets its own nonzero value, so no two
                                     // fields encode to the same bytes.
                                     m.opaque1 = 1;
                                     m.opaque2 = 2;
                                     m.opaque3 = 0x0304;
                                     m.mode = Ctrl::kFirmwareUpdate;
                                     m.opaque5 = 5;
                                     m.opaque6 = 0x0607;
                                     m.opaque7 = 0x0809;
                                     m.opaque8 = 0x0A0B0C0D;
                                 }),
        Named<Ctrl::CQryProtocol>("CQryProtocol", ctrl),
        Named<Ctrl::CRpyProtocol>("CRpyProtocol", ctrl,
                                  [itVersion](Ctrl::CRpyProtocol& m) {
                                      // All three protocols are listed as present, Ctrl included,
                                      // unlike the reply on the update road.
                                      m.present[IT::CITBase::kProtocolId] = true;
                                      m.version[IT::CITBase::kProtocolId] = itVersion;
                                      m.present[UI::CUIBase::kProtocolId] = true;
                                      m.version[UI::CUIBase::kProtocolId] = UI::CUIBase::kVersion;
                                      m.present[Ctrl::CCtrlBase::kProtocolId] = true;
                                  }),
        Named<Ctrl::CReqReboot>("CReqReboot", ctrl,
                                [](Ctrl::CReqReboot& m) { m.mode = Ctrl::kFirmwareUpdate; }),
        Named<Ctrl::CReqBoot>("CReqBoot", ctrl, [](Ctrl::CReqBoot& m) { m.address = 0xC0000000; }),
        Named<Ctrl::CQryVersionSpec>(
            "CQryVersionSpec", ctrl,
            [](Ctrl::CQryVersionSpec& m) { m.component = Ctrl::kFirmwareBoot; }),
        Named<Ctrl::CRpyVersionSpec>("CRpyVersionSpec", ctrl,
                                     [](Ctrl::CRpyVersionSpec& m) {
                                         // The same versions as the road's version-spec replies.
                                         m.result = 0;
                                         m.version = 160;
                                         m.build = 2900;
                                     }),
        Named<Ctrl::CReqSetSerial>("CReqSetSerial", ctrl,
                                   [](Ctrl::CReqSetSerial& m) { m.serial = 20417003; }),
        Acknowledged<Ctrl::CAckSetSerial>("CAckSetSerial", ctrl),
    };
}

std::vector<NamedFrame> CFrameWriter::ITFrames()
{
    Kesta::Port::CProtocolBase& it = m_it;
    // The lambda is generic, so it fills address and length on the transfer, dump and write
    // requests alike: sixteen bytes at the start of the first flash region below.
    const auto range = [](auto& m) {
        m.address = 0x00100000;
        m.length = 16;
    };
    return {
        Named<IT::CQryInfo>("CQryInfo", it),
        Named<IT::CRpyInfo>(
            "CRpyInfo", it,
            [](IT::CRpyInfo& m) {
                m.lists[0].count = 1;
                // The one region of list 0 carries nonzero trailing fields so they appear in the
                // frame; list 1 has two regions of differing sizes.
                m.lists[0].regions[0] = {0x00100000, 64, 65536, {1, 2, 3, 4, 5, 6, 7, 8}, 9};
                m.lists[1].count = 2;
                // Its start matches the SRAM load address in SmallPlan.
                m.lists[1].regions[0] = {0x80000000, 1, 65536, {}, 0};
                m.lists[1].regions[1] = {0x80010000, 4, 4096, {}, 0};
            }),
        Named<IT::CReqXfrBegin>("CReqXfrBegin", it, range),
        Acknowledged<IT::CAckXfrBegin>("CAckXfrBegin", it),
        Named<IT::CReqXfrData>("CReqXfrData", it,
                               [](IT::CReqXfrData& m) {
                                   // A length of 16 matches the sixteen bytes that SomeData points
                                   // to.
                                   m.length = 16;
                                   m.data = SomeData();
                               }),
        Acknowledged<IT::CAckXfrData>("CAckXfrData", it),
        Named<IT::CReqXfrEnd>("CReqXfrEnd", it, [](IT::CReqXfrEnd& m) { m.checksum = 0x1234; }),
        Acknowledged<IT::CAckXfrEnd>("CAckXfrEnd", it),
        Named<IT::CReqErase>("CReqErase", it, [](IT::CReqErase& m) { m.sector = 3; }),
        Acknowledged<IT::CAckErase>("CAckErase", it),
        Named<IT::CReqReset>("CReqReset", it),
        Acknowledged<IT::CAckReset>("CAckReset", it),
        Named<IT::CReqChecksum>("CReqChecksum", it,
                                [](IT::CReqChecksum& m) {
                                    m.opaque1 = 1;
                                    m.opaque2 = 2;
                                    m.opaque3 = 0x00100000;
                                    m.opaque4 = 16;
                                }),
        Named<IT::CRpyChecksum>("CRpyChecksum", it,
                                [](IT::CRpyChecksum& m) {
                                    m.opaque1 = 0;
                                    m.opaque2 = 0xABCD;
                                }),
        Named<IT::CReqMemDump>("CReqMemDump", it, range),
        Named<IT::CAckMemDump>("CAckMemDump", it,
                               [](IT::CAckMemDump& m) {
                                   m.result = 0;
                                   // The length matches the data, as for CReqXfrData.
                                   m.length = 16;
                                   m.data = SomeData();
                               }),
        Named<IT::CReqMemWrite>("CReqMemWrite", it,
                                [&range](IT::CReqMemWrite& m) {
                                    range(m);
                                    m.opaque4 = 4;
                                    // The data pointer is SomeData's static array, which outlives
                                    // the encoded message.
                                    m.data = SomeData();
                                }),
        Named<IT::CAckMemWrite>("CAckMemWrite", it, [](IT::CAckMemWrite& m) { m.opaque2 = 2; }),
        Named<IT::CReqUpdRefChecksum>("CReqUpdRefChecksum", it),
        Acknowledged<IT::CAckUpdRefChecksum>("CAckUpdRefChecksum", it),
        Named<IT::CReqIdentify>("CReqIdentify", it),
        Acknowledged<IT::CAckIdentify>("CAckIdentify", it),
    };
}

std::vector<NamedFrame> CFrameWriter::UIFrames()
{
    // UI messages are encoded on the UI endpoint, which was built over the IT endpoint.
    Kesta::Port::CProtocolBase& ui = m_ui;
    return {
        Named<UI::CReqBegin>("CReqBegin", ui),
        Acknowledged<UI::CAckBegin>("CAckBegin", ui),
        Named<UI::CReqEnd>("CReqEnd", ui),
        Acknowledged<UI::CAckEnd>("CAckEnd", ui),
        Named<UI::CQryInfo>("CQryInfo", ui),
        Named<UI::CRpyInfo>("CRpyInfo", ui,
                            [](UI::CRpyInfo& m) {
                                m.result = 0;
                                // Two elements: the text line the road uses and one with different
                                // fields.
                                m.count = 2;
                                m.elements[0] = {0, 2, 16};
                                m.elements[1] = {1, 1, 100};
                            }),
        Named<UI::CReqText>("CReqText", ui, [](UI::CReqText& m) { m.SetText("Receiving..."); }),
        Named<UI::CReqProgress>("CReqProgress", ui,
                                [](UI::CReqProgress& m) {
                                    m.flag = 1;
                                    m.percent = 42;
                                }),
    };
}

}  // namespace Fuzz::Seeds
