#include "tests/soak/ProcessUsage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Mirlo::Test {

namespace {

size_t EntriesOf(const char* folder)
{
    const std::filesystem::directory_iterator entries(folder);
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

}  // namespace

ProcessUsage ProcessUsage::Now()
{
    // statm: total program size, then resident pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0;
    uint64_t residentPages = 0;
    statm >> size >> residentPages;
    // The folder's own descriptor, open while it is listed, is not counted.
    return {residentPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)),
            EntriesOf("/proc/self/fd") - 1, EntriesOf("/proc/self/task")};
}

}  // namespace Mirlo::Test
