#include "common/open_file_limit.h"

namespace talvoctl {

// Windows sets no per-process limit of open sockets to raise.
void RaiseOpenFileLimit() {}

} // namespace talvoctl
