#include "app/PrivateFolder.h"

#include <windows.h>

#include <array>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The access list of a folder for this user, the system and the administrators alone: protected,
// so that nothing of the parent's list is inherited, and passed on to what is made inside it.
// The user is named by the SID of the process's token, the others by their well-known SIDs, so
// that no account name in the system's language is guessed.
class CPrivateAccess {
public:
    CPrivateAccess()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        m_user.resize(size);
        const bool known =
            size != 0 && GetTokenInformation(token, TokenUser, m_user.data(), size, &size);
        CloseHandle(token);
        if (!known)
            return;
        PSID sids[] = {reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid,
                       WellKnown(WinLocalSystemSid, m_system),
                       WellKnown(WinBuiltinAdministratorsSid, m_administrators)};
        DWORD listSize = sizeof(ACL);
        for (PSID sid : sids) {
            if (sid == nullptr)
                return;
            listSize += DWORD{sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)} + GetLengthSid(sid);
        }
        m_list.resize(listSize);
        auto* list = reinterpret_cast<ACL*>(m_list.data());
        if (!InitializeAcl(list, listSize, ACL_REVISION))
            return;
        for (PSID sid : sids) {
            if (!AddAccessAllowedAceEx(list, ACL_REVISION,
                                       OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                       sid))
                return;
        }
        m_ready = InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                  SetSecurityDescriptorDacl(&m_descriptor, TRUE, list, FALSE) &&
                  SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        m_attributes = {sizeof m_attributes, &m_descriptor, FALSE};
    }

    // None when the list could not be made: then no folder is.
    SECURITY_ATTRIBUTES* Attributes() { return m_ready ? &m_attributes : nullptr; }

private:
    static PSID WellKnown(WELL_KNOWN_SID_TYPE type, std::vector<BYTE>& sid)
    {
        DWORD size = SECURITY_MAX_SID_SIZE;
        sid.resize(size);
        return CreateWellKnownSid(type, nullptr, sid.data(), &size) ? sid.data() : nullptr;
    }

    std::vector<BYTE> m_user, m_system, m_administrators, m_list;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ready = false;
};

// Which file a handle is open on: its volume and its index there.
std::pair<DWORD, ULONGLONG> Identity(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information))
        return {0, 0};
    return {information.dwVolumeSerialNumber,
            (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// The folder itself, a link or junction in its place included, never where it leads.
HANDLE OpenFolder(const std::filesystem::path& path, DWORD access, DWORD sharing)
{
    return CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

std::filesystem::path TemporaryFolder()
{
    std::array<wchar_t, MAX_PATH + 1> folder{};
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length > folder.size())
        return {};
    return std::filesystem::path(folder.data(), folder.data() + length);
}

std::filesystem::path CreatePrivateFolder(const std::filesystem::path& parent,
                                          const std::string& prefix)
{
    if (parent.empty())
        return {};
    CPrivateAccess access;
    if (access.Attributes() == nullptr)
        return {};
    // A name that exists already is never taken over: another one is drawn.
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i)
            name += kLetters[letter(entropy)];
        const std::filesystem::path folder = parent / name;
        if (CreateDirectoryW(folder.c_str(), access.Attributes()))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

// Held without leave to delete: while it is held, no one can rename the folder away.
CPrivateFolder::CPrivateFolder(std::filesystem::path path)
    : m_path(std::move(path))
    , m_handle(m_path.empty() ? INVALID_HANDLE_VALUE
                              : OpenFolder(m_path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE))
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (IsHeld() && (!GetFileInformationByHandle(m_handle, &information) ||
                     (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
                     (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
}

CPrivateFolder::~CPrivateFolder()
{
    if (!IsHeld())
        return;
    const bool inPlace = IsInPlace();
    CloseHandle(m_handle);
    // What took the folder's place is someone else's: it stays as it is.
    std::error_code ignored;
    if (inPlace)
        std::filesystem::remove_all(m_path, ignored);
}

bool CPrivateFolder::IsHeld() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

bool CPrivateFolder::CreateProgram(const std::string& name, const void* data, std::size_t size)
{
    if (!IsHeld() || size > MAXDWORD)
        return false;
    // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: a link at the name is found as a file of that
    // name, not followed. The file takes the folder's access list.
    const HANDLE file = CreateFileW((m_path / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool complete =
        WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    return CloseHandle(file) && complete;
}

bool CPrivateFolder::IsInPlace() const
{
    if (!IsHeld())
        return false;
    const HANDLE atPath = OpenFolder(m_path, FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (atPath == INVALID_HANDLE_VALUE)
        return false;
    const auto found = Identity(atPath);
    CloseHandle(atPath);
    return found.second != 0 && found == Identity(m_handle);
}
