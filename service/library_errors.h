// The names of the library's result codes ("ZR_QM_ERR_DEV_NOT_FOUND"), for
// the API's answers and the audit trail.
#pragma once

#include <string>

namespace talvod {

// The code's name; "ZR_QM_OK" for 0 and the decimal number for a code the
// library does not name.
std::string ErrorName(int code);

} // namespace talvod
