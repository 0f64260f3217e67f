/*
 * Serves INF files from one folder on disk. GetInfFileList lists the folder's regular *.inf files
 * sorted by name. OpenInfFile reads a file of at most kMaxInfFileSize bytes and parses it into a
 * CInfDocument held by a CInfFolderFile, which answers section and line queries from that
 * document. Its information block is a CInfFolderInformation, built on each request from a copy of
 * the [Version] lines and from the original name read from the .origin record beside the file.
 */
#include "drivertools/inffolder/InfFolder.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "drivertools/AsciiCase.h"
#include "drivertools/inffolder/InfDocument.h"

namespace DriverTools {

namespace {

// The whole content of a regular file of at most limit bytes.
InfResult<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit)
{
    // status follows symbolic links, so a link to a regular file is read like the file itself.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        return InfError{error.value()};
    }
    if (std::filesystem::is_directory(status)) {
        return InfError{EISDIR};
    }
    if (!std::filesystem::is_regular_file(status)) {
        return InfError{EINVAL};
    }
    // errno is cleared so that any value found after a failed open comes from the open; when the
    // stream sets none, EIO is given instead.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return InfError{errno != 0 ? errno : EIO};
    }
    std::string content;
    char chunk[4096];
    // read fails on the last partial chunk, but gcount still holds its bytes, so the loop runs
    // once more for them and stops when a read brings none.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        content.append(chunk, static_cast<std::size_t>(file.gcount()));
        // Checked after each chunk: a file of exactly limit bytes passes, and one byte more gives
        // EFBIG.
        if (content.size() > limit) {
            return InfError{EFBIG};
        }
    }
    // bad() tells a read error apart from the end of the file, which also leaves the stream
    // failed.
    if (file.bad()) {
        return InfError{EIO};
    }
    return content;
}

InfResult<std::string> ReadOriginalName(const std::filesystem::path& infPath)
{
    const std::filesystem::path recordPath = CInfFolder::OriginalNameRecordPath(infPath);
    std::error_code error;
    // Only a record known to be absent means the INF keeps its own name; if exists itself fails,
    // ReadSmallFile below reports the error.
    if (!std::filesystem::exists(recordPath, error) && !error) {
        return infPath.filename().string();
    }
    InfResult<std::string> record = ReadSmallFile(recordPath, CInfFolder::kMaxRecordSize);
    if (!record) {
        return record;
    }
    // Only the first line counts. Trailing CR, spaces and tabs are removed, so a.inf followed by
    // CR LF gives a.inf; leading blanks stay.
    std::string name = record->substr(0, record->find('\n'));
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) {
        name.pop_back();
    }
    // Any byte below 0x20 left in the name fails it.
    const bool isText =
        std::ranges::none_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (name.empty() || !isText) {
        return InfError{EINVAL};
    }
    return name;
}

// What a folder's INF says of itself: the [Version] lines of the file and the record beside it.
class CInfFolderInformation : public InfInformation::IBlock {
public:
    // The original name is kept as a result, error and all, so an unreadable record fails only
    // QueryOriginalFileInformation, not the building of the block.
    CInfFolderInformation(InfResult<std::string> originalName,
                          std::vector<CInfDocument::Line> version)
        : m_originalName(std::move(originalName))
        , m_version(std::move(version))
    {
    }

    // The block describes a single INF, so the index arguments below are ignored.
    std::size_t InfCount() const override { return 1; }

    InfResult<std::string> QueryOriginalFileInformation(std::size_t) const override
    {
        return m_originalName;
    }

    // Keys match in any letter case; if a key repeats in [Version], the first line wins; a missing
    // key gives kInfNotFound.
    InfResult<std::string> QueryVersionInformation(std::size_t, std::string_view key) const override
    {
        const auto line = std::ranges::find_if(
            m_version, [key](const CInfDocument::Line& l) { return EqualsIgnoreCase(l.key, key); });
        if (line == m_version.end()) {
            return InfError{kInfNotFound};
        }
        return line->text;
    }

private:
    InfResult<std::string> m_originalName;
    std::vector<CInfDocument::Line> m_version;
};

class CInfFolderFile : public IInfFile {
public:
    CInfFolderFile(std::filesystem::path path, CInfDocument document)
        : m_path(std::move(path))
        , m_document(std::move(document))
    {
    }

    // The block gets a copy of the [Version] lines and the record is read at each call, so the
    // block does not depend on this file object staying alive.
    InfResult<InfInformation> GetInfInformation() const override
    {
        const CInfDocument::Section* version = m_document.FindSection("Version");
        if (version == nullptr) {
            return InfError{ENOENT};
        }
        return InfInformation(
            std::make_unique<CInfFolderInformation>(ReadOriginalName(m_path), version->lines));
    }

    InfResult<std::string> EnumInfSection(std::size_t index) const override
    {
        const auto& sections = m_document.Sections();
        if (index >= sections.size()) {
            return InfError{kInfNoMoreItems};
        }
        return sections[index].name;
    }

    std::size_t GetLineCount(std::string_view section) const override
    {
        const CInfDocument::Section* found = m_document.FindSection(section);
        return found == nullptr ? 0 : found->lines.size();
    }

    // An unknown section and a line index past the end both give ENOENT.
    InfResult<std::string> GetLineText(std::string_view section, std::size_t line) const override
    {
        const CInfDocument::Section* found = m_document.FindSection(section);
        if (found == nullptr || line >= found->lines.size()) {
            return InfError{ENOENT};
        }
        return found->lines[line].text;
    }

private:
    // Kept for finding the original-name record beside the file.
    std::filesystem::path m_path;
    CInfDocument m_document;
};

// The extension is compared in any letter case, so a.INF counts as an INF file.
bool IsInfFileName(const std::filesystem::path& name)
{
    return EqualsIgnoreCase(name.extension().string(), ".inf");
}

}  // namespace

CInfFolder::CInfFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

// Works on a copy: drv.inf gives drv.origin in the same folder.
std::filesystem::path CInfFolder::OriginalNameRecordPath(const std::filesystem::path& infPath)
{
    return std::filesystem::path(infPath).replace_extension(".origin");
}

InfResult<std::vector<std::string>> CInfFolder::GetInfFileList() const
{
    std::error_code error;
    std::filesystem::directory_iterator entries(m_folder, error);
    // A missing folder holds no INF files. Any other error while opening it skips the loop and is
    // returned below.
    if (error == std::errc::no_such_file_or_directory) {
        return std::vector<std::string>{};
    }
    std::vector<std::string> names;
    // An error while advancing stops the loop and is returned instead of a partial list.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code entryError;  // an entry that vanished or a dangling link is no INF file
        if (entries->is_regular_file(entryError) && IsInfFileName(entries->path())) {
            names.push_back(entries->path().filename().string());
        }
    }
    if (error) {
        return InfError{error.value()};
    }
    // Sorted by byte value, so the order does not depend on the order in which the directory lists
    // its entries.
    std::ranges::sort(names);
    return names;
}

InfResult<std::unique_ptr<IInfFile>> CInfFolder::OpenInfFile(const std::string& fileName) const
{
    std::filesystem::path path = m_folder / fileName;
    // Read and parse errors come back with their own codes: errno values from reading, EILSEQ or
    // EINVAL from the parser.
    InfResult<std::string> text = ReadSmallFile(path, kMaxInfFileSize);
    if (!text) {
        return InfError{text.Error()};
    }
    InfResult<CInfDocument> document = CInfDocument::Parse(*text);
    if (!document) {
        return InfError{document.Error()};
    }
    return std::unique_ptr<IInfFile>(
        std::make_unique<CInfFolderFile>(std::move(path), std::move(*document)));
}

}  // namespace DriverTools
