// The window system menu, where the platform gives windows one (Windows): the
// main window appends a separator and its about entry there, command 16, and
// learns from the native messages when the operator chose it. Elsewhere both
// calls do nothing.
#pragma once

#include <cstdint>

namespace talvo {

inline constexpr unsigned kAboutCommand = 0x0010;

#if defined(_WIN32)
inline constexpr bool kPlatformHasSystemMenu = true;
#else
inline constexpr bool kPlatformHasSystemMenu = false;
#endif

// Appends a separator and the entry `text` (command kAboutCommand) to the
// system menu of the native window `window`; false where there is none.
bool AppendAboutToSystemMenu(std::uintptr_t window, const char16_t *text);

// True when the native message `message` of type `event_type` is the choice
// of the system menu's about entry.
bool IsAboutSystemCommand(const char *event_type, const void *message);

} // namespace talvo
