/*
 * Moves text between UTF-8 and the library's fixed code page 936 byte fields, and measures how
 * many terminal columns UTF-8 text takes. FieldBytes cuts a field at its first NUL, FieldToUtf8
 * and ArgumentToCp936 convert through Cp936ToUtf8 and Utf8ToCp936, and ArgumentToField writes a
 * checked argument into a zeroed field. DisplayWidth walks code points with NextCodePoint and
 * weighs each as zero, one or two columns.
 */
#include "common/encoding.h"

#include <cstdint>
#include <cstring>

#include "common/failure.h"

namespace talvoctl {
namespace {

// Code points in these ranges add no column to DisplayWidth.
bool IsCombining(std::uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B;
}

// Code points in these ranges count as two columns.
bool IsWide(std::uint32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The next code point of `text` from `at`, which moves past it; an invalid
// byte counts as one code point of its own.
std::uint32_t NextCodePoint(std::string_view text, std::size_t &at) {
    // Payload bits are taken from the lead byte and six from each continuation byte: C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9; a lone 0x80 stays 0x80.
    unsigned char lead = static_cast<unsigned char>(text[at++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    std::uint32_t c = more == 3 ? lead & 0x07u : more == 2 ? lead & 0x0Fu : more == 1 ? lead & 0x1Fu : lead;
    // Decoding stops early at the end of the text or at a byte that is not a continuation byte,
    // which is then read as the next code point.
    while (more-- > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
    }
    return c;
}

} // namespace

std::string FieldBytes(const char *field, std::size_t width) {
    if (field == nullptr || width == 0) return {};
    const void *end = std::memchr(field, '\0', width);
    // A field with no NUL is taken whole, all width bytes.
    std::size_t length = end ? static_cast<std::size_t>(static_cast<const char *>(end) - field) : width;
    return std::string(field, length);
}

std::string FieldToUtf8(const char *field, std::size_t width) { return Cp936ToUtf8(FieldBytes(field, width)); }

std::string ArgumentToCp936(const std::string &utf8, const std::string &what, std::size_t max_bytes) {
    std::optional<std::string> bytes = Utf8ToCp936(utf8);
    if (!bytes) {
        throw ParameterFailure(what + " \"" + utf8 + "\" cannot be written in code page 936 (GBK)");
    }
    // The limit counts converted bytes, so a Chinese character uses two of them.
    if (bytes->size() > max_bytes) {
        throw ParameterFailure(what + " is too long: at most " + std::to_string(max_bytes) +
                               " bytes in code page 936 (a Chinese character takes two)");
    }
    return *bytes;
}

void ArgumentToField(char *field, std::size_t width, const std::string &utf8, const std::string &what) {
    // width - 1 keeps room for the terminating NUL, and the memset clears any bytes left over from
    // earlier contents.
    std::string bytes = ArgumentToCp936(utf8, what, width - 1);
    std::memset(field, 0, width);
    std::memcpy(field, bytes.data(), bytes.size());
}

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        std::uint32_t c = NextCodePoint(utf8, at);
        // Combining code points add nothing: "中a" is 3 columns, and "e" followed by U+0301 is 1.
        if (IsCombining(c)) continue;
        width += IsWide(c) ? 2 : 1;
    }
    return width;
}

} // namespace talvoctl
