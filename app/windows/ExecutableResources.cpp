#include "app/ExecutableResources.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Mirlo::Resources {

const Blob* FindInExecutable(int id, std::string_view type)
{
    // A resource stays loaded and locked in the executable's image while the process runs; each
    // is described once and kept, so that every lookup hands out the same blob.
    static std::mutex lock;
    static std::map<std::pair<int, std::string>, Blob> found;
    const std::lock_guard guard(lock);
    auto known = found.find({id, std::string(type)});
    if (known != found.end())
        return &known->second;

    // Resource types are plain ASCII names ("BIN").
    const std::wstring wideType(type.begin(), type.end());
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), wideType.c_str());
    if (resource == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return nullptr;
    const DWORD size = SizeofResource(nullptr, resource);

    known = found.emplace(std::pair{id, std::string(type)}, Blob{}).first;
    const auto* begin = static_cast<const uint8_t*>(data);
    known->second = Blob{known->first.second, id, begin, begin + size};
    return &known->second;
}

}  // namespace Mirlo::Resources
