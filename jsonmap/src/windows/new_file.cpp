// Store files on Windows: created with an access list of the user alone, as
// POSIX creates them with mode 0600 (the folder's inherited entries would
// let every user of the machine read the account store), written as they
// are (no CR LF translation), and renamed over the old file.
#include "../new_file.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace jsonmap {
namespace {

// errno for the Windows error of the call that just failed.
void SetErrnoFromLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    default: errno = EIO; break;
    }
}

// A security descriptor whose access list lets in this process's user alone,
// protected from the entries the folder would pass on.
class OwnerOnly {
public:
    OwnerOnly() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const bool known = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!known) return;
        PSID user = reinterpret_cast<TOKEN_USER *>(user_.data())->User.Sid;
        list_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user));
        auto *list = reinterpret_cast<ACL *>(list_.data());
        ready_ = InitializeAcl(list, static_cast<DWORD>(list_.size()), ACL_REVISION) &&
                 AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, user) &&
                 InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorDacl(&descriptor_, TRUE, list, FALSE) &&
                 SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    OwnerOnly(const OwnerOnly &) = delete;
    OwnerOnly &operator=(const OwnerOnly &) = delete;

    // Null when the user could not be read: the file then gets the folder's
    // permissions rather than not being written at all.
    SECURITY_ATTRIBUTES *Attributes() { return ready_ ? &attributes_ : nullptr; }

private:
    std::vector<unsigned char> user_;
    std::vector<unsigned char> list_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

bool WriteAll(HANDLE file, const std::string &content) {
    const char *data = content.data();
    size_t left = content.size();
    while (left > 0) {
        DWORD piece = left > INT_MAX ? INT_MAX : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, data, piece, &written, nullptr) || written == 0) return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

unsigned long CurrentProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

bool WriteNewFile(const std::string &name, const std::string &content) {
    OwnerOnly security;
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    bool ok = WriteAll(file, content) && FlushFileBuffers(file);
    if (!ok) SetErrnoFromLastError();
    CloseHandle(file);
    return ok;
}

bool RenameOver(const std::string &from, const char *to) {
    if (MoveFileExA(from.c_str(), to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    SetErrnoFromLastError();
    return false;
}

} // namespace jsonmap
