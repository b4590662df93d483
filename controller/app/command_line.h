// The program's own command line: --version and --help answer and end the
// run before the library starts (so they touch no store file and open no
// socket); any other argument is refused. Qt's own options (-platform,
// -style, ...) are taken by the application object before this sees them.
#pragma once

#include <QStringList>

#include <optional>

namespace talvo {

// The exit status when the command line ends the run, nothing when the
// program goes on to its login window.
std::optional<int> AnswerCommandLine(const QStringList &arguments);

} // namespace talvo
