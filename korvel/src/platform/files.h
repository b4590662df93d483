// Facts about a file the library opened with std::fopen, read from the open
// file itself: its name is not looked up a second time, nor read differently
// from fopen (Windows reads narrow names in the ANSI code page, which
// std::filesystem does not).
#pragma once

#include <cstdint>
#include <cstdio>

namespace korvel::platform {

struct OpenFileFacts {
    bool folder = false; // some systems open a folder for reading
    uint64_t size = 0;   // bytes
};

// False when the facts cannot be read.
bool ReadOpenFileFacts(std::FILE *file, OpenFileFacts &facts);

} // namespace korvel::platform
