// The code page 936 boundary of the service. The library keeps every text as
// CP936 (GBK) bytes; the API speaks UTF-8. Record fields are converted on
// their way out and request texts on their way in, here only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talvod {

// `cp936` as UTF-8; a byte sequence that is no CP936 character becomes
// U+FFFD, so nothing is dropped silently.
std::string ToUtf8(std::string_view cp936);

// `utf8` as CP936 bytes; nothing when it is no valid UTF-8 or holds a
// character that CP936 cannot write.
std::optional<std::string> ToCp936(std::string_view utf8);

// A record field of `width` bytes as UTF-8, up to its terminator and never
// past the field.
template <std::size_t N>
std::string FieldUtf8(const char (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return ToUtf8(std::string_view(field, length));
}

} // namespace talvod
