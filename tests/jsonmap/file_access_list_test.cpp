// Store files on Windows belong to their user alone: the access list lets in
// the user and nobody else (Wine shows the Unix owner's rights as the user's
// and the local system's, which may read every file anyway), where a plain
// new file lets everybody read it.
#include "jsonmap.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "title_record.h"

namespace {

using korvel::testing::kTitle;
using korvel::testing::TempDir;
using korvel::testing::Title;

std::vector<unsigned char> CurrentUser() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    CloseHandle(token);
    return user;
}

TEST(JsonMapFileAccessTest, WrittenFileIsTheUsersAlone) {
    TempDir dir;
    std::string path = dir.Write("store.ini", "old content"); // replaced, with the new file's access list
    Title record{};
    std::strcpy(record.title, "new");
    ASSERT_EQ(JsonObj2File(path.c_str(), kTitle, &record), 0);

    DWORD size = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> descriptor(size);
    ASSERT_TRUE(GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size));
    BOOL present = FALSE, defaulted = FALSE;
    ACL *list = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted));
    ASSERT_TRUE(present && list != nullptr) << "no access list lets everybody in";
    std::vector<unsigned char> user = CurrentUser();
    PSID user_sid = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    bool user_allowed = false;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void *entry = nullptr;
        ASSERT_TRUE(GetAce(list, i, &entry));
        auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        PSID sid = &allowed->SidStart;
        if (EqualSid(sid, user_sid)) {
            user_allowed = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                           (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        } else {
            EXPECT_TRUE(EqualSid(sid, system)) << "entry " << i << " lets somebody else in";
        }
    }
    FreeSid(system);
    EXPECT_TRUE(user_allowed);
}

} // namespace
