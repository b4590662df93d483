/*
 * Parses the program's arguments with QCommandLineParser and decides whether the run ends here. A
 * parse error or any positional argument prints a message to stderr and gives status 2. --version
 * and --help print to stdout and give 0. Anything else gives no value.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

#include <cstdio>

#include "korvel_version.h"

namespace talvo {

std::optional<int> AnswerCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Manages a fleet of TALVO receivers through the KORVEL library. The library keeps its store\n"
        "files (DevsInfo.ini, GroupsInfo.ini, AccountInfo.ini) in the current directory."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // parse() fails on an option the parser does not know, for example "--foo", and errorText()
    // names it.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "talvo-controller: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "talvo-controller: unexpected argument \"%s\"\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    // --version is checked before --help, so a command line carrying both prints only the version.
    if (parser.isSet(version)) {
        std::printf("talvo-controller %s (KORVEL)\n", KORVEL_VERSION);
        return 0;
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        parser.process(arguments); // Qt's own help with its options; ends the process
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    return std::nullopt;
}

} // namespace talvo
