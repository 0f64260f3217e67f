/*
 * Writes the frame_receive seeds. Each message the three protocols can receive becomes a one-frame
 * input, for both body forms. Whole update runs are replayed before they are saved. IT frames
 * whose body depends on the version are written for every accepted IT version, and the rest only
 * at version 2.
 */
#include "fuzz/FrameInput.h"
#include "fuzz/FramePlay.h"
#include "fuzz/SmallPackage.h"
#include "fuzz/seeds/FrameWriter.h"
#include "fuzz/seeds/Seeds.h"
#include "protocol/ctrl/CtrlBase.h"
#include "protocol/it/ITBase.h"
#include "protocol/ui/UIBase.h"

#include <stdexcept>

namespace Fuzz::Seeds {

namespace {

namespace Ctrl = Kesta::Protocol::Ctrl;
namespace IT = Kesta::Protocol::IT;
namespace UI = Kesta::Protocol::UI;

// The IT versions whose frames the IT endpoint accepts.
constexpr uint32_t kITVersions = IT::CITBase::kMaxVersion + 1;
// The version of every IT frame whose body does not depend on it.
constexpr uint32_t kUsualITVersion = 2;

// The form's part of each seed name.
std::string FormName(bool sevenBit)
{
    return sevenBit ? "7bit" : "8bit";
}

void SaveFrame(const std::filesystem::path& corpus, const std::string& name, FrameSettings settings,
               std::vector<uint8_t> frame)
{
    // The seed holds a single step: the frame arriving.
    const FrameInput input{settings, {FrameStep::Received(std::move(frame))}};
    Save(corpus, "frame_receive", name, input.Write());
}

// A whole update of SmallPackage() as an instrument answers it, that reaches the end: the versions
// when it connects, then Update, the reboot into update mode, the protocols, the display (when it
// has one), the memory, one erase, every block, the end of the transfer and the reboot into its
// OS.
std::vector<FrameStep> Road(CFrameWriter& writer, bool display)
{
    Kesta::Port::CProtocolBase& ctrl = writer.Ctrl();
    Kesta::Port::CProtocolBase& it = writer.IT();
    Kesta::Port::CProtocolBase& ui = writer.UI();
    const auto received = [](std::vector<uint8_t> frame) {
        return FrameStep::Received(std::move(frame));
    };
    const auto runningMode = [&ctrl](uint8_t mode) {
        return Encode<Ctrl::CRpyVersion>(ctrl, [mode](Ctrl::CRpyVersion& m) { m.mode = mode; });
    };
    // The lambda is generic, so one lambda sets result to zero on any acknowledgement type.
    const auto acknowledged = [](auto& ack) { ack.result = 0; };

    std::vector<FrameStep> road;
    // Four version-spec replies, one for each version asked when the device connects, all version
    // 160 build 2900.
    for (int component = 0; component < 4; ++component)
        road.push_back(received(Encode<Ctrl::CRpyVersionSpec>(ctrl, [](Ctrl::CRpyVersionSpec& m) {
            m.result = 0;
            m.version = 160;
            m.build = 2900;
        })));
    road.push_back(FrameStep::Update());
    // The device first reports OS mode; after the replug it comes back reporting update mode.
    road.push_back(received(runningMode(Ctrl::kFirmwareOS)));
    road.push_back(FrameStep::On(FrameEvent::Replug));
    road.push_back(received(runningMode(Ctrl::kFirmwareUpdate)));
    // IT is listed at the endpoint's own version, and UI only when this road has a display.
    road.push_back(received(Encode<Ctrl::CRpyProtocol>(ctrl, [&it, display](Ctrl::CRpyProtocol& m) {
        m.present[IT::CITBase::kProtocolId] = true;
        m.version[IT::CITBase::kProtocolId] = it.GetVersion();
        m.present[UI::CUIBase::kProtocolId] = display;
        m.version[UI::CUIBase::kProtocolId] = UI::CUIBase::kVersion;
    })));
    if (display) {
        road.push_back(received(Encode<UI::CRpyInfo>(ui, [](UI::CRpyInfo& m) {
            m.result = 0;
            m.count = 1;
            m.elements[0] = {0, 2, 16};  // a text line
        })));
        road.push_back(received(Encode<UI::CAckBegin>(ui, acknowledged)));
    }
    road.push_back(received(Encode<IT::CRpyInfo>(it, [](IT::CRpyInfo& m) {
        m.lists[0].count = 1;
        m.lists[0].regions[0] = {0x00100000, 64, 65536, {}, 0};
    })));
    road.push_back(received(Encode<IT::CAckErase>(it, acknowledged)));
    road.push_back(received(Encode<IT::CAckXfrBegin>(it, acknowledged)));
    // The payload of one data frame is the port's largest message less the overhead of an IT data
    // frame.
    const uint32_t blockSize =
        it.GetPort()->GetMaxMessageSize() - CITProtocol::DataFrameOverhead(*it.GetPort());
    // One data acknowledgement is sent per block, that is, the package size divided by blockSize
    // and rounded up. For example, 5000 bytes in 4000-byte blocks take two.
    for (size_t sent = 0; sent < SmallPackage().size(); sent += blockSize)
        road.push_back(received(Encode<IT::CAckXfrData>(it, acknowledged)));
    road.push_back(received(Encode<IT::CAckXfrEnd>(it, acknowledged)));
    if (display)
        road.push_back(received(Encode<UI::CAckEnd>(ui, acknowledged)));
    // This last replug is the reboot into the new OS.
    road.push_back(FrameStep::On(FrameEvent::Replug));
    return road;
}

}  // namespace

void WriteFrameSeeds(const std::filesystem::path& corpus)
{
    for (const bool sevenBit : {false, true}) {
        const std::string form = FormName(sevenBit);
        // Versions 0 to CITBase::kMaxVersion, each with its own writer, so that frames are encoded
        // at that version.
        for (uint32_t version = 0; version < kITVersions; ++version) {
            CFrameWriter writer(sevenBit, version);
            const FrameSettings settings{sevenBit, static_cast<uint8_t>(version), true, false};
            for (NamedFrame& f : writer.ITFrames()) {
                // Only these two bodies change with the version. Saving the others once avoids
                // identical seeds under several names.
                const bool versioned = f.name == "CRpyInfo" || f.name == "CReqMemWrite";
                if (versioned || version == kUsualITVersion)
                    SaveFrame(corpus, "it-" + f.name + "-" + form + "-v" + std::to_string(version),
                              settings, std::move(f.frame));
            }
            // Ctrl and UI frames do not depend on the IT version, so they are saved once per form.
            if (version == kUsualITVersion) {
                for (NamedFrame& f : writer.CtrlFrames())
                    SaveFrame(corpus, "ctrl-" + f.name + "-" + form, settings, std::move(f.frame));
                for (NamedFrame& f : writer.UIFrames())
                    SaveFrame(corpus, "ui-" + f.name + "-" + form, settings, std::move(f.frame));
            }

            for (const bool display : {false, true}) {
                const FrameInput road{{sevenBit, static_cast<uint8_t>(version), display, false},
                                      Road(writer, display)};
                const std::string name =
                    "road-" + form + "-v" + std::to_string(version) + (display ? "-display" : "");
                // Each road is replayed before it is saved. Anything other than one finished
                // update ending in kIdle throws, so a road that stalls never enters the corpus.
                const FrameOutcome outcome = PlayFrames(road);
                if (outcome.updatesDone != 1 || outcome.engineState != CUpdateEngine::kIdle)
                    throw std::logic_error(name + " does not reach a verified update");
                Save(corpus, "frame_receive", name, road.Write());
            }
        }
    }
}

}  // namespace Fuzz::Seeds
