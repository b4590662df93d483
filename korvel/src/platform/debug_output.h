// The debugger output: one text per call. OutputDebugStringA on Windows;
// standard error on request, on every platform.
#pragma once

#include <functional>
#include <string_view>

namespace korvel::platform {

// Hands `text` to the debugger on Windows (OutputDebugStringA). Writes it to
// standard error when KORVEL_DEBUG_OUTPUT is set and not empty; on Linux it
// is dropped otherwise, as a debugger output with nobody listening does.
// An installed hook receives every text as well.
void DebugOutput(const char *text);

using DebugOutputHook = std::function<void(std::string_view)>;

// For tests: installs (or, with an empty function, removes) the hook.
void SetDebugOutputHook(DebugOutputHook hook);

} // namespace korvel::platform
