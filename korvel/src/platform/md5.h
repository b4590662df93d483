// MD5 through the platform's cryptography: OpenSSL's EVP here, the Windows
// cryptography API (CNG) on Windows. Nobody hand-writes MD5.
#pragma once

#include <cstddef>
#include <memory>

namespace korvel::platform {

constexpr size_t kMd5Bytes = 16;

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5 &) = delete;
    Md5 &operator=(const Md5 &) = delete;

    void Update(const void *data, size_t size);
    // The digest of everything given to Update; false (and zeros) when the
    // platform could not compute it.
    bool Finish(unsigned char (&digest)[kMd5Bytes]);

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace korvel::platform
