#include "fuzz/seeds/Seeds.h"
#include "usb/pcap/PcapngBlocks.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace Fuzz::Seeds {

namespace {

// The file up to the end of its first `blocks` blocks; block lengths are those the writer wrote.
std::vector<uint8_t> FirstBlocks(const std::vector<uint8_t>& file, std::size_t blocks)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < blocks && at + 8 <= file.size(); ++i) {
        uint32_t length = 0;
        std::memcpy(&length, file.data() + at + 4, sizeof length);
        at = std::min(file.size(), at + length);
    }
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)};
}

}  // namespace

void WriteCaptureSeeds(const std::filesystem::path& corpus)
{
    // The start of each of our captures: the file's head, the device query, the first frames
    // and their replies, and a reboot's departure and return. Whole captures of an update are
    // megabytes of image blocks, which teach the reader nothing more.
    for (const auto& entry : std::filesystem::directory_iterator(LUMARO_CAPTURES)) {
        std::ifstream stream(entry.path(), std::ios::binary);
        const std::vector<uint8_t> file(std::istreambuf_iterator<char>(stream), {});
        const std::string name = entry.path().stem().string();
        for (const std::size_t blocks : {2, 24, 60, 120})
            Save(corpus, "capture_read", name + "-" + std::to_string(blocks),
                 FirstBlocks(file, blocks));
    }
}

}  // namespace Fuzz::Seeds
