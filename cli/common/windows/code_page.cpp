// Code page 936 conversions of talvoctl's boundary with the Windows API,
// through UTF-16.
#include "common/encoding.h"
#include "common/windows/wide_text.h"

namespace talvoctl {
namespace {

constexpr UINT kCodePage936 = 936;

// CP936 as UTF-16, one character at a time from the first refused sequence
// on: every byte that starts no character becomes U+FFFD.
std::wstring WidenReplacing(std::string_view cp936) {
    if (std::optional<std::wstring> whole = Widen(kCodePage936, cp936)) return *whole;
    std::wstring wide;
    for (std::size_t at = 0; at < cp936.size();) {
        const bool lead = IsDBCSLeadByteEx(kCodePage936, static_cast<BYTE>(cp936[at])) != 0;
        const std::size_t length = lead && at + 1 < cp936.size() ? 2 : 1;
        if (std::optional<std::wstring> character = Widen(kCodePage936, cp936.substr(at, length))) {
            wide += *character;
            at += length;
        } else {
            wide += L'\xFFFD';
            ++at;
        }
    }
    return wide;
}

} // namespace

std::optional<std::string> Utf8ToCp936(std::string_view utf8) {
    std::optional<std::wstring> wide = Widen(CP_UTF8, utf8); // nothing for invalid UTF-8
    if (!wide) return std::nullopt;
    return Narrow(kCodePage936, *wide);
}

std::string Cp936ToUtf8(std::string_view cp936) {
    return Narrow(CP_UTF8, WidenReplacing(cp936)).value_or(std::string());
}

} // namespace talvoctl
