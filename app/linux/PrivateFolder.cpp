#include "app/PrivateFolder.h"

#include <cstdlib>

std::filesystem::path TemporaryFolder()
{
    // The variables that the standard library looks at, in its order; a relative path is passed
    // over: it names another folder for a program started in another working folder.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && std::filesystem::path(value).is_absolute())
            return value;
    }
    return "/tmp";
}

std::filesystem::path CreatePrivateFolder(const std::filesystem::path& parent,
                                          const std::string& prefix)
{
    // mkdtemp makes the folder with mode 0700 and a name no one could have taken before.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}
