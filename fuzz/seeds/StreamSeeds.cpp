#include "fuzz/StreamScript.h"
#include "fuzz/seeds/FrameWriter.h"
#include "fuzz/seeds/Seeds.h"

#include <algorithm>

namespace Fuzz::Seeds {

namespace {

using Step = StreamScript::Step;

// The frame of that message from the writer's set.
std::vector<uint8_t> FrameOf(const std::vector<NamedFrame>& frames, const std::string& name)
{
    const auto found =
        std::ranges::find_if(frames, [&name](const NamedFrame& f) { return f.name == name; });
    if (found == frames.end())
        throw std::logic_error("no frame " + name);
    return found->frame;
}

}  // namespace

void WriteStreamSeeds(const std::filesystem::path& corpus)
{
    // The bit stream reads a Ctrl CRpyVersion as the port and the message do: the header's four
    // u32, the body's u8, u8, u16, u8, u8, u16, u16, u32, the CRC; then peeks, seeks, bits and
    // byte arrays over it.
    CFrameWriter plain(false, 3);
    const std::vector<Step> rpyVersion = {
        Do(BitStep::ReadU32),          Do(BitStep::ReadU32),      Do(BitStep::ReadU32),
        Do(BitStep::ReadU32),          Do(BitStep::ReadU8),       Do(BitStep::ReadU8),
        Do(BitStep::ReadU16),          Do(BitStep::ReadU8),       Do(BitStep::ReadU8),
        Do(BitStep::ReadU16),          Do(BitStep::ReadU16),      Do(BitStep::ReadU32),
        Do(BitStep::ReadU16),          Do(BitStep::PeekBits, 15), Do(BitStep::Seek, 0),
        Do(BitStep::PeekBits, 31),     Do(BitStep::ReadBits, 3),  Do(BitStep::ReadBits, 5),
        Do(BitStep::ReadBytes, 4),     Do(BitStep::Seek, 8),      Do(BitStep::ReadBytes, 16),
        Do(BitStep::ReadHugeBytes, 4), Do(BitStep::ReadBits, 9),
    };
    Save(corpus, "bit_stream", "ctrl-CRpyVersion",
         StreamScript::Write(rpyVersion, FrameOf(plain.CtrlFrames(), "CRpyVersion")));

    // The 7-bit codecs read an IT CRpyInfo of version 3 as its reader does: the header as plain
    // u32, list 0's count and its region with the eight extra bytes, list 1's count and the start
    // of its first region. Then a CAckMemDump: result, length and its 16 data bytes, and 7-bit
    // views over the frame.
    CFrameWriter sevenBit(true, 3);
    constexpr uint8_t kPlain = 0;
    constexpr uint8_t kSevenBit = 1;
    constexpr uint8_t kSixteenBytes = 8 << 1;
    const Step header = Do(SevenBitStep::Field32, kPlain);
    const Step u16 = Do(SevenBitStep::Field16, kSevenBit);
    const Step u32 = Do(SevenBitStep::Field32, kSevenBit);
    const Step u8 = Do(SevenBitStep::ReadBits, 7);
    const std::vector<Step> rpyInfo = {
        header, header, header, header, u16, u32, u32, u32, u8,  u8,  u8,
        u8,     u8,     u8,     u8,     u8,  u32, u16, u32, u32, u32,
    };
    Save(corpus, "seven_bit_stream", "it-CRpyInfo-v3",
         StreamScript::Write(rpyInfo, FrameOf(sevenBit.ITFrames(), "CRpyInfo")));
    const std::vector<Step> memDump = {
        header,
        header,
        header,
        header,
        u16,
        u32,
        Do(SevenBitStep::FieldBytes, kSixteenBytes | kSevenBit),
        Do(SevenBitStep::Seek, 0),
        Do(SevenBitStep::NewView),
        Do(SevenBitStep::ViewBits, 15),
        Do(SevenBitStep::ViewBits, 31),
        Do(SevenBitStep::ViewByte),
        Do(SevenBitStep::ViewByte),
    };
    Save(corpus, "seven_bit_stream", "it-CAckMemDump",
         StreamScript::Write(memDump, FrameOf(sevenBit.ITFrames(), "CAckMemDump")));
}

}  // namespace Fuzz::Seeds
