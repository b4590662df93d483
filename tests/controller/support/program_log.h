// The program's and the library's log lines while in scope. Everything goes
// through the library's log routine to its debugger output, which the tests'
// main sends to standard error (KORVEL_DEBUG_OUTPUT); meanwhile standard error
// goes into a file, whose text is written on to the real standard error when
// the capture ends, so nothing is lost for a failing test.
#pragma once

#include <string>

namespace talvo::testing {

class ProgramLog {
public:
    ProgramLog();
    ~ProgramLog();
    ProgramLog(const ProgramLog &) = delete;
    ProgramLog &operator=(const ProgramLog &) = delete;

    // Everything written so far.
    std::string Text() const;
    bool Contains(const std::string &fragment) const { return Text().find(fragment) != std::string::npos; }
    // How often `fragment` was written.
    int Count(const std::string &fragment) const;

private:
    int file_ = -1;
    int saved_error_ = -1;
};

} // namespace talvo::testing
