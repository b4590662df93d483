// The versions the program shows: its own, on the main window's "版本：" label
// and in the about box, and the one of the KORVEL library it was built with.
#pragma once

namespace talvo {

inline constexpr const char kProgramVersion[] = "1.3.4";
inline constexpr const char kLibraryVersion[] = KORVEL_LIBRARY_VERSION;

} // namespace talvo
