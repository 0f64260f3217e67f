// What Windows shows of the updater's executable without running it: its version information, its
// manifest and its icon.

#include "app/Identity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// Joining the empty wide literal to the build's path literal makes the whole path a wide string,
// as the W calls below need.
constexpr wchar_t kExecutable[] = L"" LUMARO_UPDATE_EXE;
// RT_MANIFEST and RT_GROUP_ICON follow UNICODE, which the toolkit's headers define before ours.
const LPCSTR kManifestType = MAKEINTRESOURCEA(24);
const LPCSTR kGroupIconType = MAKEINTRESOURCEA(14);

// Each wide character is cut to one char, which keeps the text only while it is ASCII.
std::string Narrow(std::wstring_view text)
{
    return {text.begin(), text.end()};  // the texts are ASCII
}

// The executable's version information, as Explorer reads it.
class VersionInfo {
public:
    // GetFileVersionInfoSizeW gives 0 when the executable has no version block, which leaves the
    // block empty and Read() false without a second call.
    VersionInfo()
    {
        DWORD ignored = 0;
        m_block.resize(GetFileVersionInfoSizeW(kExecutable, &ignored));
        m_read =
            !m_block.empty() &&
            GetFileVersionInfoW(kExecutable, 0, static_cast<DWORD>(m_block.size()), m_block.data());
    }

    // False when the block could not be sized or loaded; the test then prints GetLastError.
    bool Read() const { return m_read; }

    // A value of the US English, Unicode string table.
    std::string String(const wchar_t* name)
    {
        // The query path is the string table's language and code page, then the value's name, e.g.
        // \StringFileInfo\040904B0\CompanyName.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_block.data(), path.c_str(), reinterpret_cast<void**>(&value),
                            &length) ||
            length == 0)
            return {};
        // The code takes length to count the terminating null, so length - 1 drops it; a missing
        // or empty value has already returned an empty string.
        return Narrow(std::wstring_view(value, length - 1));
    }

private:
    std::vector<char> m_block;
    bool m_read = false;
};

TEST(ExecutableIdentity, NamesTheProductItsMakerAndItsVersion)
{
    VersionInfo info;
    ASSERT_TRUE(info.Read()) << GetLastError();
    char title[64];
    // The title is formatted into 64 chars, so a longer model title would be cut before it is
    // compared.
    std::snprintf(title, sizeof title, kTitleFormat, kModelName);
    const std::string version =
        std::to_string(kReleaseNumber) + ".0.0." + std::to_string(kBuildNumber);
    EXPECT_EQ(info.String(L"CompanyName"), kVendorName);
    EXPECT_EQ(info.String(L"ProductName"), title);
    EXPECT_EQ(info.String(L"FileDescription"), title);
    EXPECT_EQ(info.String(L"FileVersion"), version);
    EXPECT_EQ(info.String(L"OriginalFilename"), "lumaro-update.exe");
}

TEST(ExecutableIdentity, AsksForNoElevationAndCarriesItsIcon)
{
    // Loading as a data file maps the image for its resources without running it; the unique_ptr
    // hands the module to FreeLibrary on every exit, failed asserts included.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> image(
        LoadLibraryExW(kExecutable, nullptr, LOAD_LIBRARY_AS_DATAFILE), &FreeLibrary);
    ASSERT_TRUE(image) << GetLastError();

    const HRSRC manifest = FindResourceA(image.get(), MAKEINTRESOURCEA(1), kManifestType);
    ASSERT_TRUE(manifest);
    // The resource is not null-terminated text, so the view takes its length from SizeofResource.
    const auto* text = static_cast<const char*>(LockResource(LoadResource(image.get(), manifest)));
    const std::string_view manifestText(text, SizeofResource(image.get(), manifest));
    // Each part of the manifest is sought on its own, so attribute order and spacing do not
    // matter.
    for (const char* part : {"level=\"asInvoker\"", "PerMonitorV2",
                             "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\""})
        EXPECT_NE(manifestText.find(part), std::string_view::npos) << part;

    EXPECT_TRUE(FindResourceA(image.get(), "APPICON", kGroupIconType));
}

}  // namespace
