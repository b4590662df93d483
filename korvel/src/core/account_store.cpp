// The account store: a count and one object per operator account in list order.
#include <new>
#include <vector>

#include "core/digest.h"
#include "core/json_schema.h"
#include "core/log.h"
#include "core/stores.h"

#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {

constexpr char kSuperAdminPassword[] = "pelun";

// Head of the account store image; its Account_Num tells LoadAccounts how many entries to read.
struct AccountStoreHead {
    int32_t Account_Num;
};
using AccountStoreImage = StoreImage<AccountStoreHead, UserAccount>;

using namespace schema;

const JsonFieldDesc kAccountFields[] = {
    JM_TEXT(UserAccount, User_Name, "User_Name", JSONMAP_OPTIONAL),
    JM_TEXT(UserAccount, User_Pwd, "User_Pwd", JSONMAP_OPTIONAL),
    JM_INT(UserAccount, User_Type, "User_Type", JSONMAP_OPTIONAL),
    JM_END,
};

// A count of 0 gives the table LoadAccounts uses to read the head alone; WriteAccounts passes the
// real count so the array part matches the entries it writes.
auto AccountStoreTable(size_t count) {
    const std::array<JsonFieldDesc, 1> head = {
        JM_INT(AccountStoreHead, Account_Num, "Account_Num", JSONMAP_OPTIONAL)};
    return StoreTable(head, AccountStoreImage::ArrayField("Accounts", kAccountFields, count), count);
}

} // namespace

int Stores::LoadAccounts() {
    AccountStoreHead head{};
    // When the head cannot be read, the accounts now in memory are saved as the new store, and
    // loading goes on as if the file held none.
    if (!ReadStoreHead(account_file_, AccountStoreTable(0).data(), &head)) {
        SaveAccounts();
        head.Account_Num = 0;
    }
    int result = 0;
    // A count of 0 or below reads no entries, and result stays 0.
    if (head.Account_Num >= 1) {
        EntriesRead read = ReadStoreEntries<AccountStoreHead>(
            account_file_, head.Account_Num, &UserAccount::User_Name, AccountStoreTable,
            [](const AccountStoreHead &) {},
            [this](UserAccount &account) {
                // A name twice is skipped without failing the load; the file
                // still did not load whole.
                if (accounts_.Add(account.User_Name, account.User_Pwd, account.User_Type) != 0)
                    account_file_.MarkNotWhole();
                return 0;
            });
        result = read.result;
    }
    // Whatever the file held, "admin" can log in.
    EnsureSuperAdmin();
    return result;
}

void Stores::EnsureSuperAdmin() {
    // An admin entry already present, from the file or from earlier, keeps its own password; only
    // a missing one is recreated.
    if (accounts_.Contains(kSuperAdminName)) return;
    char digest[kDigestSize];
    TextDigest(kSuperAdminPassword, digest);
    // The built-in password is stored as its digest, like every other account; when the add fails
    // nothing is saved.
    if (accounts_.Add(kSuperAdminName, digest, ZR_QM_USER_SUPER_ADMIN) != 0) {
        KLOG("[%s]:[%d] add user account failed");
        KLOG("[%s]:[%d] add super administrator account failed.");
        return;
    }
    SaveAccounts();
}

int Stores::WriteAccounts() {
    return account_file_.Save([this](const char *name) {
        // The snapshot is taken inside the Save callback and its size becomes Account_Num, so the
        // head count and the array written agree; -1 reports an allocation failure to Save.
        std::vector<UserAccount> accounts;
        try {
            accounts = accounts_.All();
        } catch (const std::bad_alloc &) {
            return -1;
        }
        AccountStoreHead head{static_cast<int32_t>(accounts.size())};
        return WriteStoreImage(name, head, accounts, AccountStoreTable);
    });
}

} // namespace korvel
