#include "common/console.h"

#include <windows.h>

#include <shellapi.h>

#include "common/windows/wide_text.h"

namespace talvoctl {
namespace {

// Lets a console window read the escape sequences of the progress bar.
void EnableTerminalControls(DWORD which) {
    HANDLE console = GetStdHandle(which);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return; // not a console
    SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

} // namespace

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
    EnableTerminalControls(STD_OUTPUT_HANDLE);
    EnableTerminalControls(STD_ERROR_HANDLE);
}

// The command line as Windows keeps it, in UTF-16: the narrow argv holds it
// in the ANSI code page, which cannot write every character.
std::vector<std::string> CommandLineArguments(int argc, char **argv) {
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        // An argument holding an unpaired surrogate (no keyboard types one) becomes U+FFFD.
        arguments.push_back(Narrow(CP_UTF8, wide[i]).value_or("\xEF\xBF\xBD"));
    }
    LocalFree(wide);
    return arguments;
}

} // namespace talvoctl
