#include "core/digest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/md5.h"

namespace korvel {
namespace {

// The platform's MD5, written as 32 lower-case hex digits and a zero byte.
class Md5 {
public:
    void Update(const void *data, size_t size) { md5_.Update(data, size); }
    void Finish(char (&digest)[kDigestSize]) {
        unsigned char raw[platform::kMd5Bytes];
        md5_.Finish(raw);
        static const char kHex[] = "0123456789abcdef";
        for (size_t i = 0; i < platform::kMd5Bytes; ++i) {
            digest[2 * i] = kHex[raw[i] >> 4];
            digest[2 * i + 1] = kHex[raw[i] & 0x0f];
        }
        digest[32] = '\0';
    }

private:
    platform::Md5 md5_;
};

} // namespace

void DataDigest(const void *data, size_t size, char (&digest)[kDigestSize]) {
    Md5 md5;
    md5.Update(data, size);
    md5.Finish(digest);
}

void TextDigest(const char *text, char (&digest)[kDigestSize]) {
    if (text == nullptr) text = "";
    DataDigest(text, std::strlen(text), digest);
}

int FileDigest(const char *path, char (&digest)[kDigestSize]) {
    if (path == nullptr) {
        std::printf("parameter is null.\n");
        return -1;
    }
    // A folder opens for reading on some systems, and its reads then fail at
    // once: its "digest" would be that of an empty file, given as success.
    std::FILE *file = std::fopen(path, "rb");
    int reason = errno;
    platform::OpenFileFacts facts;
    if (file != nullptr && platform::ReadOpenFileFacts(file, facts) && facts.folder) {
        std::fclose(file);
        file = nullptr;
        reason = EISDIR;
    }
    if (file == nullptr) {
        std::printf("open file %s fialed, reason:%s", path, std::strerror(reason));
        return -1;
    }
    Md5 md5;
    unsigned char piece[1024];
    size_t n = 0;
    // A read error ends the input like the end of the file.
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) md5.Update(piece, n);
    std::fclose(file);
    md5.Finish(digest);
    return 0;
}

} // namespace korvel
