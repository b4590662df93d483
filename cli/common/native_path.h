// File paths between talvoctl's UTF-8 arguments and the narrow names that
// the C library and KORVEL's file arguments take: the same bytes on Linux,
// the ANSI code page on Windows.
#pragma once

#include <optional>
#include <string>

namespace talvoctl {

// The characters that end a folder name in a path given as UTF-8.
extern const char kPathSeparators[];

// `utf8` as the file functions read it; nothing when the system's narrow
// names cannot write it.
std::optional<std::string> NativePath(const std::string &utf8);

} // namespace talvoctl
