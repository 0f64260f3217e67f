#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// The executable's own resources, found, loaded and locked as the Windows resource calls do it.
// Linux executables carry no resource section, so the build links each blob into the executable
// (app/EmbedResources.cmake) and registers it here at start-up under its type and id.
//
// Registration happens during static initialisation, or on the GUI thread before the window is
// made (a registration made later stands in for an earlier one of the same type and id while it
// lasts); lookups happen on the GUI thread.
namespace Mirlo::Resources {

// One blob as the linker placed it.
struct Blob {
    std::string_view type;
    int id = 0;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

// A found resource, and a loaded one: null when the step before failed.
using ResourceHandle = const Blob*;
using LoadedResource = const Blob*;

ResourceHandle FindResource(int id, std::string_view type);
LoadedResource LoadResource(ResourceHandle resource);
// The resource's first byte, for as long as the process runs.
const void* LockResource(LoadedResource loaded);
// Its size in bytes; 0 for no resource.
uint32_t SizeofResource(ResourceHandle resource);

// The blobs of one executable (or test), known to the calls above for the registration's life.
class CRegistration {
public:
    explicit CRegistration(std::initializer_list<Blob> blobs);
    ~CRegistration();

    CRegistration(const CRegistration&) = delete;
    CRegistration& operator=(const CRegistration&) = delete;

private:
    std::vector<Blob> m_blobs;
};

}  // namespace Mirlo::Resources
