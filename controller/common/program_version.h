// The versions the program shows: its own, on the main window's "版本：" label
// and in the about box, and the one of the KORVEL library it was built with.
// Both come from the project version, so the window, the about box and
// --version never disagree.
#pragma once

#include "korvel_version.h"

namespace talvo {

inline constexpr const char kProgramVersion[] = KORVEL_VERSION;
inline constexpr const char kLibraryVersion[] = KORVEL_VERSION;

} // namespace talvo
