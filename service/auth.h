// Who asks. Every API request carries HTTP Basic credentials, checked against
// the library's operator accounts with the library's own login (and a logout
// right after). The library knows one logged-in operator at a time, so every
// login the service makes goes through LibraryLogin's lock.
//
// Rights as in the desktop program: ordinary users (type 2) look; changes
// need an administrator (type 0 or 1).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace talvod {

struct Operator {
    std::string name; // UTF-8
    int type = -1;    // 0 super administrator, 1 administrator, 2 ordinary user
};

// The user name and password of an "Authorization: Basic ..." header, or
// nothing when it is missing or malformed.
struct BasicCredentials {
    std::string user;
    std::string password;
};
std::optional<BasicCredentials> ParseBasicAuthorization(std::string_view header);

// The operator these credentials log in as, or nothing (unknown user, wrong
// password, or a text that cannot be written in the library's code page).
std::optional<Operator> CheckOperator(const BasicCredentials &credentials);

// The type of the account `name` (UTF-8) has now, or nothing when there is
// no such account.
std::optional<int> AccountType(const std::string &name);

// May this operator change the fleet?
bool MayChange(const Operator &op);

// Held around every ZR_QM_Login ... ZR_QM_Logout of the service.
std::mutex &LibraryLoginLock();

} // namespace talvod
