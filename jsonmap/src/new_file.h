// The platform's side of writing a store file: a new file that only its
// owner may read and write, and its rename over the old one.
#pragma once

#include <string>

namespace jsonmap {

unsigned long CurrentProcessId();

// Creates `name`, which must not exist yet, for its owner alone (mode 0600;
// on Windows an access list of the user alone), writes `content` as it is
// and flushes it to the disk. False with errno telling why.
bool WriteNewFile(const std::string &name, const std::string &content);

// Renames `from` over `to`, replacing it. False with errno telling why.
bool RenameOver(const std::string &from, const char *to);

} // namespace jsonmap
