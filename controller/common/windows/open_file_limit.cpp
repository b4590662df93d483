#include "common/open_file_limit.h"

namespace talvo {

// Windows sets no per-process limit of open sockets to raise.
void RaiseOpenFileLimit() {}

} // namespace talvo
