#include "app/Resources.h"

#include "app/ExecutableResources.h"

#include <algorithm>
#include <list>

namespace Mirlo::Resources {

namespace {

// Made on first use: registrations run during static initialisation, in no fixed order.
std::list<const Blob*>& Registered()
{
    static std::list<const Blob*> blobs;
    return blobs;
}

}  // namespace

ResourceHandle Find(int id, std::string_view type)
{
    const auto& blobs = Registered();
    const auto found = std::ranges::find_if(
        blobs, [&](const Blob* blob) { return blob->id == id && blob->type == type; });
    return found != blobs.end() ? *found : FindInExecutable(id, type);
}

LoadedResource Load(ResourceHandle resource)
{
    return resource;
}

const void* Lock(LoadedResource loaded)
{
    return loaded != nullptr ? loaded->begin : nullptr;
}

uint32_t SizeOf(ResourceHandle resource)
{
    return resource != nullptr ? static_cast<uint32_t>(resource->end - resource->begin) : 0;
}

CRegistration::CRegistration(std::initializer_list<Blob> blobs) : m_blobs(blobs)
{
    // In front: a later registration stands in for the executable's own blobs while it lasts.
    for (const Blob& blob : m_blobs)
        Registered().push_front(&blob);
}

CRegistration::~CRegistration()
{
    for (const Blob& blob : m_blobs)
        Registered().remove(&blob);
}

}  // namespace Mirlo::Resources
