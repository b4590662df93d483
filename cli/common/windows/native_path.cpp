#include "common/native_path.h"

#include "common/windows/wide_text.h"

namespace talvoctl {

// Windows takes both; in UTF-8 neither is ever part of another character.
const char kPathSeparators[] = "/\\";

std::optional<std::string> NativePath(const std::string &utf8) {
    std::optional<std::wstring> wide = Widen(CP_UTF8, utf8);
    if (!wide) return std::nullopt;
    return Narrow(CP_ACP, *wide);
}

} // namespace talvoctl
