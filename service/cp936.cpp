#include "cp936.h"

#include <iconv.h>

#include <cerrno>

namespace talvod {
namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

bool Ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// One iconv descriptor per thread and direction: opening one costs more than
// converting a field, and a descriptor keeps state, so threads must not share it.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`; on an invalid or incomplete sequence calls `bad` with
    // the output so far and skips `skip` bytes, or stops when `bad` says so.
    template <class OnBad>
    bool Run(std::string_view in, std::string &out, OnBad bad) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in.data());
        std::size_t src_left = in.size();
        char buffer[1024];
        while (src_left > 0) {
            char *dst = buffer;
            std::size_t dst_left = sizeof buffer;
            std::size_t done = iconv(cd_, &src, &src_left, &dst, &dst_left);
            out.append(buffer, sizeof buffer - dst_left);
            if (done != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            if (!bad(out)) return false;
            ++src; // skip one byte of the broken sequence
            --src_left;
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter &FromCp936() {
    thread_local Converter converter("UTF-8", "CP936");
    return converter;
}

Converter &FromUtf8() {
    thread_local Converter converter("CP936", "UTF-8");
    return converter;
}

} // namespace

std::string ToUtf8(std::string_view cp936) {
    if (Ascii(cp936)) return std::string(cp936);
    std::string out;
    Converter &converter = FromCp936();
    if (!converter.Ok()) return std::string(cp936);
    converter.Run(cp936, out, [](std::string &so_far) {
        so_far += kReplacement;
        return true;
    });
    return out;
}

std::optional<std::string> ToCp936(std::string_view utf8) {
    if (Ascii(utf8)) return std::string(utf8);
    std::string out;
    Converter &converter = FromUtf8();
    if (!converter.Ok() || !converter.Run(utf8, out, [](std::string &) { return false; })) return std::nullopt;
    return out;
}

} // namespace talvod
