/*
 * Turns an HTTP Basic header into credentials, checks them by logging in to the library and out
 * again, and tells an account's type and whether a type may change the fleet. The decoded text is
 * split at its first colon; CheckOperator converts both halves to code page 936 and holds the
 * shared login lock across login and logout.
 */
#include "auth.h"

#include <korvel.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cp936.h"

namespace talvod {
namespace {

constexpr std::size_t kMaxHeaderText = 1024; // far beyond a name of 31 bytes and any sane password

std::optional<std::string> Base64Decode(std::string_view text) {
    // Base64 comes in groups of four characters; an empty, ragged or overlong text is refused
    // before decoding.
    if (text.empty() || text.size() % 4 != 0 || text.size() > kMaxHeaderText) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
    int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes; drop them.
    std::size_t padding = text.size() >= 1 && text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    return std::string(reinterpret_cast<char *>(out.data()), static_cast<std::size_t>(length) - padding);
}

} // namespace

std::optional<BasicCredentials> ParseBasicAuthorization(std::string_view header) {
    std::size_t blank = header.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string scheme(header.substr(0, blank));
    for (char &c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "basic") return std::nullopt;
    std::string_view encoded = header.substr(blank + 1);
    while (!encoded.empty() && encoded.front() == ' ') encoded.remove_prefix(1);
    while (!encoded.empty() && encoded.back() == ' ') encoded.remove_suffix(1);
    std::optional<std::string> decoded = Base64Decode(encoded);
    if (!decoded) return std::nullopt;
    std::size_t colon = decoded->find(':');
    // Split at the first colon, so a password may hold colons; a NUL byte is refused, as the parts
    // go on to the library as C strings.
    if (colon == std::string::npos || decoded->find('\0') != std::string::npos) return std::nullopt;
    return BasicCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

std::optional<Operator> CheckOperator(const BasicCredentials &credentials) {
    std::optional<std::string> user = ToCp936(credentials.user);
    std::optional<std::string> password = ToCp936(credentials.password);
    // Empty names or passwords fail, as does a name too long to leave a byte free in the library's
    // fixed name field.
    if (!user || !password || user->empty() || password->empty() || user->size() >= sizeof(UserAccount::User_Name)) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(LibraryLoginLock());
    int type = ZR_QM_Login(user->c_str(), password->c_str());
    // A negative result means the login was refused; otherwise it is the account type, and the
    // session is closed at once.
    if (type < 0) return std::nullopt;
    ZR_QM_Logout();
    return Operator{credentials.user, type};
}

std::optional<int> AccountType(const std::string &name) {
    std::optional<std::string> user = ToCp936(name);
    if (!user) return std::nullopt;
    UserAccount *accounts = nullptr;
    int count = ZR_QM_GetAllUserAccountInfo(&accounts);
    std::optional<int> type;
    for (int i = 0; i < count; ++i) {
        // Each fixed-size name is read up to its first NUL or its full width; a later match
        // overrides an earlier one.
        if (std::string(accounts[i].User_Name, strnlen(accounts[i].User_Name, sizeof accounts[i].User_Name)) == *user) {
            type = accounts[i].User_Type;
        }
    }
    if (count > 0) std::free(accounts);
    return type;
}

bool MayChange(const Operator &op) { return op.type == ZR_QM_USER_SUPER_ADMIN || op.type == ZR_QM_USER_ADMIN; }

std::mutex &LibraryLoginLock() {
    static std::mutex lock;
    return lock;
}

} // namespace talvod
