// Writes the seed corpora of the fuzz targets into a folder, one subfolder per target (fuzz/corpus
// in the source tree, which scripts/fuzz --seeds empties first).

#include "fuzz/seeds/Seeds.h"

#include <wx/init.h>

#include <cstdio>
#include <exception>
#include <fstream>

namespace Fuzz::Seeds {

void Save(const std::filesystem::path& corpus, const std::string& target, const std::string& name,
          std::span<const uint8_t> input)
{
    const std::filesystem::path folder = corpus / target;
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(input.data()),
               static_cast<std::streamsize>(input.size()));
    if (!file)
        throw std::runtime_error("cannot write " + (folder / name).string());
}

}  // namespace Fuzz::Seeds

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    // The update machinery that checks the frame seeds runs its time-outs on the toolkit's timers.
    const wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    try {
        const std::filesystem::path corpus = argv[1];
        Fuzz::Seeds::WriteFrameSeeds(corpus);
        Fuzz::Seeds::WriteDeviceQuerySeeds(corpus);
        Fuzz::Seeds::WritePackageSeeds(corpus);
        Fuzz::Seeds::WriteDriverSeeds(corpus);
        Fuzz::Seeds::WriteStreamSeeds(corpus);
        Fuzz::Seeds::WriteCaptureSeeds(corpus);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
