// talvoctl: the command-line front end of KORVEL, for operators who script
// their fleet work or work without a desktop.
#include <string>
#include <vector>

#include "common/console.h"
#include "common/open_file_limit.h"
#include "common/run.h"

int main(int argc, char **argv) {
    talvoctl::RaiseOpenFileLimit();
    talvoctl::PrepareConsole();
    return talvoctl::Run(talvoctl::CommandLineArguments(argc, argv));
}
