/*
 * Computes MD5 through OpenSSL's EVP interface. State holds the context, which is initialised at
 * construction. Update feeds bytes only while every call so far has succeeded, and Finish yields
 * the digest once.
 */
#include "platform/md5.h"

#include <openssl/evp.h>

#include <cstring>

namespace korvel::platform {

struct Md5::State {
    struct Free {
        void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context{EVP_MD_CTX_new()};
    bool ok = context != nullptr && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1;
};

Md5::Md5() : state_(std::make_unique<State>()) {}

Md5::~Md5() = default;

void Md5::Update(const void *data, size_t size) {
    if (state_->ok && size > 0) state_->ok = EVP_DigestUpdate(state_->context.get(), data, size) == 1;
}

bool Md5::Finish(unsigned char (&digest)[kMd5Bytes]) {
    unsigned char raw[EVP_MAX_MD_SIZE] = {0};
    unsigned int length = 0;
    // Fails after any earlier failure, or when the digest length is not 16 bytes.
    bool ok = state_->ok && EVP_DigestFinal_ex(state_->context.get(), raw, &length) == 1 && length == kMd5Bytes;
    // After Finish, Update does nothing and Finish returns false with zeros.
    state_->ok = false;
    std::memset(digest, 0, kMd5Bytes);
    if (ok) std::memcpy(digest, raw, kMd5Bytes);
    return ok;
}

} // namespace korvel::platform
