// MD5 through the Windows cryptography API (CNG): BCryptCreateHash with the
// algorithm provider opened once for the process.
#include "platform/md5.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>
#include <cstring>

namespace korvel::platform {
namespace {

// The MD5 provider, shared by every thread; null when it cannot be opened.
BCRYPT_ALG_HANDLE Provider() {
    static const BCRYPT_ALG_HANDLE provider = []() -> BCRYPT_ALG_HANDLE {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0))) return nullptr;
        return handle;
    }();
    return provider;
}

} // namespace

struct Md5::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
};

Md5::Md5() : state_(std::make_unique<State>()) {
    BCRYPT_ALG_HANDLE provider = Provider();
    // CNG keeps the hash object itself when given no buffer for it.
    state_->ok = provider != nullptr &&
                 BCRYPT_SUCCESS(BCryptCreateHash(provider, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Md5::~Md5() {
    if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
}

void Md5::Update(const void *data, size_t size) {
    auto *bytes = static_cast<unsigned char *>(const_cast<void *>(data)); // CNG takes no const input
    while (state_->ok && size > 0) {
        ULONG piece = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
        state_->ok = BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
}

bool Md5::Finish(unsigned char (&digest)[kMd5Bytes]) {
    std::memset(digest, 0, kMd5Bytes);
    bool ok = state_->ok && BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest, kMd5Bytes, 0));
    state_->ok = false;
    if (!ok) std::memset(digest, 0, kMd5Bytes);
    return ok;
}

} // namespace korvel::platform
