/*
 * On Windows, adds an about entry to a window's native system menu and recognises its selection
 * from native messages. On other platforms both functions return false.
 */
#include "common/system_menu.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstring>
#endif

namespace talvo {

#if defined(_WIN32)

bool AppendAboutToSystemMenu(std::uintptr_t window, const char16_t *text) {
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window), FALSE);
    if (menu == nullptr) return false;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The separator's result is not checked; the return value reflects only the append of the
    // entry.
    return AppendMenuW(menu, MF_STRING, kAboutCommand, reinterpret_cast<const wchar_t *>(text)) != 0;
}

// The low four bits of a system command are the system's own.
bool IsAboutSystemCommand(const char *event_type, const void *message) {
    if (event_type == nullptr || message == nullptr || std::strcmp(event_type, "windows_generic_MSG") != 0)
        return false;
    const MSG *native = static_cast<const MSG *>(message);
    // The system reserves the low four bits of the command, so they are masked off: a wParam of
    // 0x0013 masks to 0x0010 and matches.
    return native->message == WM_SYSCOMMAND && (native->wParam & 0xFFF0) == kAboutCommand;
}

#else

bool AppendAboutToSystemMenu(std::uintptr_t, const char16_t *) { return false; }

bool IsAboutSystemCommand(const char *, const void *) { return false; }

#endif

} // namespace talvo
