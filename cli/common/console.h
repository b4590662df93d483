// The console boundary of talvoctl: its arguments come in and its output
// goes out as UTF-8. Linux terminals speak UTF-8 already; Windows hands a
// program its arguments in UTF-16, and its console must be told.
#pragma once

#include <string>
#include <vector>

namespace talvoctl {

// Makes the console show UTF-8 output, and the terminal controls the
// progress bar draws with.
void PrepareConsole();

// The program's arguments after its name, as UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char **argv);

} // namespace talvoctl
