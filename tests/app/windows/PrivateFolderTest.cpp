/*
 * Checks that CreatePrivateFolder on Windows gives its folder an access list of its own, granting
 * the current user, the system and the administrators alone. SidText turns a security identifier
 * into its string form, and UserSidText does so for the process's user, so that list entries can
 * be compared as text in a set. UnderWine lets the test stop before the checks that Wine's file
 * access lists cannot pass.
 */
#include "app/PrivateFolder.h"
#include "tests/app/ScratchFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Empty on failure; the string the system allocates is copied, then freed with LocalFree.
std::string SidText(PSID sid)
{
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text))
        return {};
    std::string result = text;
    LocalFree(text);
    return result;
}

std::string UserSidText()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // Room for TOKEN_USER and the longest SID it can point to, aligned so the cast below is valid.
    alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    // The handle can close before the conversion: the SID lives in the buffer, not in the token.
    CloseHandle(token);
    return known ? SidText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid) : std::string();
}

// Only Wine's ntdll exports wine_get_version.
bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace

// The folder has an access list of its own, passed on to what is made in it, that grants the
// user, the system and the administrators alone: nothing of the parent's list is inherited.
TEST(PrivateFolder, GrantsOnlyTheUserTheSystemAndTheAdministrators)
{
    const Mirlo::Test::CScratchFolder scratch;
    const std::filesystem::path folder = CreatePrivateFolder(scratch.Path(), "private-");
    ASSERT_FALSE(folder.empty());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ACL* list = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &list, nullptr, &descriptor),
              ERROR_SUCCESS);
    // The list points into the descriptor, so the descriptor is freed only at the end of the test.
    const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, &LocalFree);
    ASSERT_NE(list, nullptr);

    const std::string user = UserSidText();
    // The user's SID, the local system's and the built-in administrators' group's.
    const std::set<std::string> expected = {user, "S-1-5-18", "S-1-5-32-544"};
    std::set<std::string> granted;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(GetAce(list, i, &entry));
        // The cast is read as an allowed entry; the type check below fails the test if it is not
        // one.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The SID starts at SidStart, right after the entry's header and mask.
        const std::string sid = SidText(const_cast<DWORD*>(&ace->SidStart));
        SCOPED_TRACE(sid);
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        // Set up on the folder itself, not inherited, yet passed on to both files and subfolders.
        EXPECT_EQ(ace->Header.AceFlags & INHERITED_ACE, 0);
        EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
                  OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(ace->Mask, FILE_ALL_ACCESS);
        EXPECT_TRUE(expected.contains(sid));
        granted.insert(sid);
    }
    // Checked before the Wine skip, so the user's grant is tested everywhere.
    EXPECT_TRUE(granted.contains(user));
    if (UnderWine())
        GTEST_SKIP() << "Wine makes a file's access list from its Unix mode: whether the list is "
                        "protected, and the administrators' grant, are not kept";
    // Equality means no expected grant is missing and none is extra.
    EXPECT_EQ(granted, expected);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    // A protected list takes in nothing from the parent's list.
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
}
