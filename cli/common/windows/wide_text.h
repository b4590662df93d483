// Texts between byte code pages and Windows' UTF-16, refusing instead of
// guessing: a byte sequence that is no character, or a character that a code
// page cannot write, gives nothing.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace talvoctl {

// `bytes` in `code_page` as UTF-16.
std::optional<std::wstring> Widen(UINT code_page, std::string_view bytes);

// UTF-16 in `code_page`, with no "best fit": a character is written as
// itself or refused, never replaced by a look-alike.
std::optional<std::string> Narrow(UINT code_page, std::wstring_view wide);

} // namespace talvoctl
