/*
 * Converts between a Windows code page and UTF-16 in two passes: first measuring the length, then
 * converting. Any character the target cannot write exactly, or any invalid input, gives nothing
 * rather than a replacement.
 */
#include "common/windows/wide_text.h"

#include <climits>

namespace talvoctl {

std::optional<std::wstring> Widen(UINT code_page, std::string_view bytes) {
    // Zero-length input is answered directly, since the Windows functions treat a zero length as
    // an error.
    if (bytes.empty()) return std::wstring();
    // The Windows functions take int lengths; larger inputs cannot be passed.
    if (bytes.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length) != length) {
        return std::nullopt;
    }
    return wide;
}

std::optional<std::string> Narrow(UINT code_page, std::wstring_view wide) {
    if (wide.empty()) return std::string();
    if (wide.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(wide.size());
    const bool utf8 = code_page == CP_UTF8;
    // UTF-8 output fails on unpaired surrogates. For other code pages, best-fit look-alikes are
    // off, and the defaulted flag reports characters the page cannot write.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL *defaulted_at = utf8 ? nullptr : &defaulted; // UTF-8 takes no default character
    int length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, defaulted_at);
    if (length <= 0 || defaulted) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    length = WideCharToMultiByte(code_page, flags, wide.data(), size, bytes.data(), length, nullptr, defaulted_at);
    // A different second length, or a default character used, also gives nothing.
    if (length != static_cast<int>(bytes.size()) || defaulted) return std::nullopt;
    return bytes;
}

} // namespace talvoctl
