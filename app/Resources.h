#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// The executable's own resources, found, loaded and locked as the Windows resource calls do it. On
// Windows they are the executable's resource section. Executables of other systems carry none, so
// the build links each blob into the executable (app/EmbedResources.cmake) and registers it here
// at start-up under its type and id.
//
// A registered blob stands in for the executable's own of the same type and id while it lasts,
// and a later registration for an earlier one. Registration happens during static
// initialisation, or on the GUI thread before the window is made; lookups happen on the GUI
// thread.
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

ResourceHandle Find(int id, std::string_view type);
LoadedResource Load(ResourceHandle resource);
// The resource's first byte, for as long as the process runs.
const void* Lock(LoadedResource loaded);
// Its size in bytes; 0 for no resource.
uint32_t SizeOf(ResourceHandle resource);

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
