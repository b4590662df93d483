// The service's log: one line per message on standard error, where systemd's
// journal (or the terminal) takes it. The library's own lines go to standard
// error as well when KORVEL_DEBUG_OUTPUT is set.
#pragma once

#include <string>

namespace talvod {

void Log(const std::string &message);

} // namespace talvod
