// A record of one text field, for the tests of how store files are written.
#pragma once

#include "core/json_schema.h"

namespace korvel::testing {

struct Title {
    char title[8];
};

inline const JsonFieldDesc kTitle[] = {
    JM_TEXT(Title, title, "title", JSONMAP_OPTIONAL),
    JM_END,
};

} // namespace korvel::testing
