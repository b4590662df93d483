// File access of the mapping component: whole-file read and atomic replace.
#pragma once

#include <string>

namespace jsonmap {

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const char *path, std::string &content);

// Writes `content` to a temporary file beside `path` (owner-only permissions),
// flushes it to disk and renames it over `path`. The temporary file is named
// "<path>.tmp.<process id>.<counter>". On failure the old file is left as it
// was, the temporary file is removed and errno tells the cause.
bool ReplaceFileAtomically(const char *path, const std::string &content);

} // namespace jsonmap
