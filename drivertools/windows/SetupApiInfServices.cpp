/*
 * Carries the INF services over to the Setup API through a table of function pointers that each
 * object copies. Texts come from FetchText's two calls, one for the size and one to fill a buffer,
 * and reach UTF-8 through FirstText or a list walk. CSetupApiInfFile owns an open INF handle and
 * closes it when it is destroyed. Its GetInfInformation copies the system's information block into
 * owned bytes, which CSetupApiInfInformation hands back to the system for each query. Errors carry
 * GetLastError's number and a mark of which call failed.
 */
#include "drivertools/windows/SetupApiInfServices.h"

#include <cstddef>
#include <string_view>

#include "system/windows/Utf8.h"

namespace DriverTools {

namespace {

using Lumaro::Windows::FromUtf8;
using Lumaro::Windows::ToUtf8;

// The call mark defaults to kSize, the first of the two calls; failures of the filling call pass
// kFill.
InfError LastError(InfCall call = InfCall::kSize)
{
    return InfError{static_cast<int>(GetLastError()), call};
}

// A text that a Setup API function gives in two calls: the first asks for its size in characters,
// its end zero counted, the second fills a buffer of that size. The whole buffer comes back.
template <typename Call>
InfResult<std::wstring> FetchText(Call call)
{
    DWORD size = 0;
    // The first call must succeed with no buffer; if it fails, GetLastError's number is passed on.
    if (!call(nullptr, 0, &size)) {
        return LastError();
    }
    if (size == 0) {  // not even the end zero: no answer
        return InfError{ERROR_INVALID_DATA, InfCall::kZeroSize};
    }
    // Sized in characters including the end zero: a needed size of 6 holds five characters and the
    // zero.
    std::wstring buffer(size, L'\0');
    if (!call(buffer.data(), size, nullptr)) {
        return LastError(InfCall::kFill);
    }
    // Trailing zeros are kept, so callers either cut at the first one or walk a list of names.
    return buffer;
}

// The text of a buffer up to its end zero.
InfResult<std::string> FirstText(const InfResult<std::wstring>& buffer)
{
    // An error is passed on with its number and its failed call unchanged.
    if (!buffer) {
        return InfError{buffer.Error(), buffer.FailedCall()};
    }
    return ToUtf8(buffer->c_str());
}

// An information block as the system made it; the system answers each query of it.
class CSetupApiInfInformation : public InfInformation::IBlock {
public:
    CSetupApiInfInformation(const SetupApiFunctions& setupApi, std::unique_ptr<std::byte[]> block)
        : m_setupApi(setupApi)
        , m_block(std::move(block))
    {
    }

    // Read straight from the header of the block.
    std::size_t InfCount() const override { return Info()->InfCount; }

    InfResult<std::string> QueryOriginalFileInformation(std::size_t index) const override
    {
        SP_ORIGINAL_FILE_INFO_W original{};
        // cbSize tells the system which version of the structure to fill; the platform info
        // argument is null.
        original.cbSize = sizeof original;
        if (!m_setupApi.queryInfOriginalFileInformation(Info(), static_cast<UINT>(index), nullptr,
                                                        &original)) {
            return LastError();
        }
        return ToUtf8(original.OriginalInfName);
    }

    InfResult<std::string> QueryVersionInformation(std::size_t index,
                                                   std::string_view key) const override
    {
        // The key is converted to UTF-16 once, outside the lambda that FetchText calls twice.
        const std::wstring wideKey = FromUtf8(key);
        return FirstText(FetchText([&](PWSTR buffer, DWORD size, PDWORD needed) {
            return m_setupApi.queryInfVersionInformation(Info(), static_cast<UINT>(index),
                                                         wideKey.c_str(), buffer, size, needed);
        }));
    }

private:
    PSP_INF_INFORMATION Info() const
    {
        // The owned bytes are the system's SP_INF_INFORMATION, so they are read through that type.
        return reinterpret_cast<PSP_INF_INFORMATION>(m_block.get());
    }

    SetupApiFunctions m_setupApi;
    std::unique_ptr<std::byte[]> m_block;
};

class CSetupApiInfFile : public IInfFile {
public:
    CSetupApiInfFile(const SetupApiFunctions& setupApi, HINF inf) : m_setupApi(setupApi), m_inf(inf)
    {
    }
    ~CSetupApiInfFile() override { m_setupApi.closeInfFile(m_inf); }
    // Copying is deleted so that the handle is closed exactly once.
    CSetupApiInfFile(const CSetupApiInfFile&) = delete;
    CSetupApiInfFile& operator=(const CSetupApiInfFile&) = delete;

    InfResult<InfInformation> GetInfInformation() const override
    {
        DWORD size = 0;
        // Here the size is in bytes, not characters, because the block is a structure and not a
        // string; INFINFO_INF_SPEC_IS_HINF makes the first argument the open handle.
        if (!m_setupApi.getInfInformation(m_inf, INFINFO_INF_SPEC_IS_HINF, nullptr, 0, &size)) {
            return LastError();
        }
        auto block = std::make_unique<std::byte[]>(size);
        if (!m_setupApi.getInfInformation(m_inf, INFINFO_INF_SPEC_IS_HINF,
                                          reinterpret_cast<PSP_INF_INFORMATION>(block.get()), size,
                                          nullptr)) {
            return LastError(InfCall::kFill);
        }
        return InfInformation(
            std::make_unique<CSetupApiInfInformation>(m_setupApi, std::move(block)));
    }

    InfResult<std::string> EnumInfSection(std::size_t index) const override
    {
        return FirstText(FetchText([&](PWSTR buffer, DWORD size, PDWORD needed) {
            // The Setup API reports this size as a UINT, so it goes into a local and is copied out
            // only on the size call, the one where needed is given.
            UINT sizeNeeded = 0;
            const BOOL found = m_setupApi.enumInfSections(m_inf, static_cast<UINT>(index), buffer,
                                                          size, &sizeNeeded);
            if (needed != nullptr) {
                *needed = sizeNeeded;
            }
            return found;
        }));
    }

    std::size_t GetLineCount(std::string_view section) const override
    {
        // -1 for a section that the file does not have
        const LONG count = m_setupApi.getLineCount(m_inf, FromUtf8(section).c_str());
        // A count of 0 and a negative count both give 0.
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }

    InfResult<std::string> GetLineText(std::string_view section, std::size_t line) const override
    {
        INFCONTEXT context{};
        // The line's context is found first; getLineText then reads from that context alone, with
        // no handle, section or key.
        if (!m_setupApi.getLineByIndex(m_inf, FromUtf8(section).c_str(), static_cast<DWORD>(line),
                                       &context)) {
            return LastError();
        }
        return FirstText(FetchText([&](PWSTR buffer, DWORD size, PDWORD needed) {
            return m_setupApi.getLineText(&context, nullptr, nullptr, nullptr, buffer, size,
                                          needed);
        }));
    }

private:
    SetupApiFunctions m_setupApi;
    HINF m_inf;
};

}  // namespace

// Copies the table, so the table passed in need not outlive the services.
CSetupApiInfServices::CSetupApiInfServices(const SetupApiFunctions& setupApi) : m_setupApi(setupApi)
{
}

InfResult<std::vector<std::string>> CSetupApiInfServices::GetInfFileList() const
{
    // No folder: the system's INF folder.
    const InfResult<std::wstring> list = FetchText([this](PWSTR buffer, DWORD size, PDWORD needed) {
        return m_setupApi.getInfFileList(nullptr, INF_STYLE_WIN4, buffer, size, needed);
    });
    if (!list) {
        return InfError{list.Error(), list.FailedCall()};
    }
    // Name after name, each ending with a zero; an empty one ends the list.
    std::vector<std::string> names;
    // Example: a.inf, zero, b.inf, zero, zero gives a.inf and b.inf; a list without a final zero
    // ends with its last name.
    for (std::wstring_view rest = *list; !rest.empty() && rest.front() != L'\0';) {
        const std::size_t end = rest.find(L'\0');
        names.push_back(ToUtf8(rest.substr(0, end)));
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    }
    return names;
}

InfResult<std::unique_ptr<IInfFile>>
CSetupApiInfServices::OpenInfFile(const std::string& fileName) const
{
    // Only INF_STYLE_WIN4 files are opened; the class and error line arguments are null.
    const HINF inf =
        m_setupApi.openInfFile(FromUtf8(fileName).c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    if (inf == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    // The handle now belongs to the file object, which closes it.
    return std::unique_ptr<IInfFile>(std::make_unique<CSetupApiInfFile>(m_setupApi, inf));
}

}  // namespace DriverTools
