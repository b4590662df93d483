/*
 * Holds one logged-in KORVEL library session for device commands. The constructor first refuses
 * folders whose store files a running talvod owns. It then converts the credentials to CP936,
 * initializes the library and logs in. The destructor logs out and releases the library. Require
 * checks the logged-in user type against a command's right.
 */
#include "common/session.h"

#include <korvel.h>

#include <filesystem>

#include "common/encoding.h"
#include "common/failure.h"
#include "common/output.h"
#include "store_owner/store_owner.h"

namespace talvoctl {
namespace {

// One byte of the library's name field is kept for the terminating NUL.
constexpr std::size_t kNameBytes = sizeof(UserAccount::User_Name) - 1;
constexpr std::size_t kPasswordBytes = 64; // hashed by the library; any sane length

// The library would rewrite the store files that a running talvod works on.
void RefuseFolderOfService() {
    std::optional<talvo::StoreOwner> owner = talvo::FindStoreOwner(".");
    if (!owner) return;
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    throw Failure(0, "owned_by_service",
                  talvo::DescribeOwner(*owner, folder.empty() ? "this folder" : folder) +
                      ". talvoctl does not work on them beside it: use the service (talvoctl events, talvoctl "
                      "availability, or its API under /api/v1/), or stop it first",
                  kExitFailed);
}

} // namespace

Session::Session(const Credentials &credentials, const Output &out) {
    // Runs before ZR_QM_Init, so the library never loads or rewrites files that talvod is using.
    RefuseFolderOfService();
    std::string user = ArgumentToCp936(credentials.user, "the user name", kNameBytes);
    // Kept in the object; the c_str() given to ZR_QM_Login points into it.
    password_ = ArgumentToCp936(credentials.password, "the password", kPasswordBytes);
    // A nonzero result is only a warning; the session continues with what the library loaded.
    if (ZR_QM_Init() != 0) {
        out.Note("warning: a store file in this directory did not load whole; the library works with what it "
                 "could read and keeps a copy of the file beside it (named .bad-<date-time>)");
    }
    int type = ZR_QM_Login(user.c_str(), password_.c_str());
    if (type < 0) {
        // Released here because a constructor that throws never reaches the destructor.
        ZR_QM_DeInit();
        throw Failure(type, "login as " + credentials.user);
    }
    user_type_ = type;
}

Session::~Session() {
    ZR_QM_Logout();
    ZR_QM_DeInit();
}

void Session::Require(Right right) const {
    if (right == Right::Anyone) return;
    // An administrator right is also met by the super administrator.
    if (right == Right::Administrator && (user_type_ == ZR_QM_USER_SUPER_ADMIN || user_type_ == ZR_QM_USER_ADMIN)) {
        return;
    }
    if (right == Right::SuperAdministrator && user_type_ == ZR_QM_USER_SUPER_ADMIN) return;
    std::string allowed = right == Right::Administrator ? "administrators" : "the super administrator";
    throw Failure(0, "not_permitted",
                  "only " + allowed + " may do this; this operator is " + UserTypeName(user_type_), kExitFailed);
}

std::string UserTypeName(int type) {
    switch (type) {
    case ZR_QM_USER_SUPER_ADMIN: return "super-admin";
    case ZR_QM_USER_ADMIN: return "admin";
    case ZR_QM_USER_ORDINARY: return "ordinary";
    // An unknown type is shown as its number.
    default: return std::to_string(type);
    }
}

} // namespace talvoctl
