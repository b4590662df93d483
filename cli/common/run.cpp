/*
 * Turns talvoctl's command line into one command run. Global options are taken first, and a
 * version, help or family word is answered before any login. The command is then found by its one
 * or two name words and its remaining words are parsed with the global options added. It runs
 * against either a talvod ServiceClient or a library Session that has checked the operator's
 * right. Run catches every Failure or other exception and prints it, as JSON when the line asked
 * for JSON, then returns the exit status.
 */
#include "common/run.h"

#include <cstdio>
#include <cstdlib>

#include "common/command.h"
#include "common/device_states.h"
#include "common/failure.h"
#include "korvel_version.h"

namespace talvoctl {
namespace {

std::vector<OptionDef> GlobalOptions() {
    return {
        {"user", 'u', "NAME", "operator to log in as (or TALVOCTL_USER)"},
        {"password", 'p', "PASSWORD", "the operator's password (or TALVOCTL_PASSWORD)"},
        {"json", 'j', "", "print results as JSON"},
        {"wait", 'w', "SECONDS", "longest wait for device states before device work (or TALVOCTL_WAIT; 5)"},
        {"service", 0, "URL", "talvod's address for events and availability (or TALVOCTL_SERVICE)"},
        {"help", 'h', "", "show help (of a command: talvoctl COMMAND --help)"},
        {"version", 0, "", "show the version"},
    };
}

// The family order fixes the order of help listings and which command FindCommand meets first.
std::vector<Command> AllCommands() {
    std::vector<Command> all;
    for (auto family : {DiscoveryCommands, DeviceViewCommands, GroupCommands, ConfigCommands, HostCommands,
                        MaintenanceCommands, FileCommands, UserCommands, HistoryCommands,
                        JobCommands}) {
        for (Command &command : family()) all.push_back(std::move(command));
    }
    return all;
}

// A command name has one word or, when it holds a space, two: "group add" counts 2.
std::size_t NameWords(const Command &command) { return command.name.find(' ') == std::string::npos ? 1 : 2; }

// The command named by the first words of `words`, or null.
const Command *FindCommand(const std::vector<Command> &commands, const std::vector<std::string> &words) {
    for (const Command &command : commands) {
        std::size_t n = NameWords(command);
        if (words.size() < n) continue;
        // For words {"group", "add", "x"} this builds "group add", so extra words never stop a
        // match.
        std::string name = n == 1 ? words[0] : words[0] + " " + words[1];
        if (name == command.name) return &command;
    }
    return nullptr;
}

std::string CommandLine(const Command &command) {
    return command.synopsis.empty() ? command.name : command.name + " " + command.synopsis;
}

// An empty family gives the full overview. Otherwise only commands whose name starts with the
// family word and a space are listed, under a short heading.
std::string OverviewHelp(const std::vector<Command> &commands, const std::string &family) {
    std::string out;
    if (family.empty()) {
        out += "usage: talvoctl [OPTION...] COMMAND [ARGUMENT...]\n\n"
               "Manages a fleet of TALVO receivers through the KORVEL library. The library keeps its\n"
               "store files (DevsInfo.ini, GroupsInfo.ini, AccountInfo.ini) in the current directory.\n"
               "events and availability ask a running talvod, which keeps the fleet's history.\n\n"
               "Options:\n" +
               OptionsHelp(GlobalOptions()) + "\nCommands:\n";
    } else {
        out += "talvoctl " + family + " commands:\n";
    }
    std::size_t width = 0;
    // The column is set by the longest synopsis of all commands, even when one family is listed,
    // and is capped at 44.
    for (const Command &c : commands) width = std::max(width, CommandLine(c).size());
    width = std::min<std::size_t>(width, 44);
    for (const Command &c : commands) {
        if (!family.empty() && c.name.rfind(family + " ", 0) != 0) continue;
        std::string line = "  " + CommandLine(c);
        // Short lines are padded to width + 4 columns. A longer one puts its summary on the next
        // line under that column: with width 44, a 50-character line breaks and the summary starts
        // after 48 spaces.
        line += line.size() < width + 4 ? std::string(width + 4 - line.size(), ' ') : "\n" + std::string(width + 4, ' ');
        out += line + c.summary + "\n";
    }
    if (family.empty()) {
        out += "\nDevices are named by their MAC address; device commands take MAC... | --group NAME | --all\n"
               "(--group and --all leave out devices that are not online). Texts are UTF-8.\n"
               "Exit status: 0 done, 1 refused or failed (the library's error name is printed), 2 wrong\n"
               "command line. talvoctl COMMAND --help shows a command's own options.\n";
    }
    return out;
}

std::string CommandHelp(const Command &command) {
    std::string out = "usage: talvoctl " + CommandLine(command) + "\n\n" + command.summary + "\n";
    if (!command.options.empty()) out += "\nOptions:\n" + OptionsHelp(command.options);
    return out;
}

// A word is a family when some command name starts with it and a space.
bool IsFamily(const std::vector<Command> &commands, const std::string &word) {
    for (const Command &c : commands) {
        if (c.name.rfind(word + " ", 0) == 0) return true;
    }
    return false;
}

// An option given on the line wins over the variable, even an empty one. With neither, the result
// is "".
std::string FromOptionOrEnvironment(const ParsedArgs &args, const char *option, const char *variable) {
    if (std::optional<std::string> value = args.Value(option)) return *value;
    const char *value = std::getenv(variable);
    return value ? value : "";
}

// "2.5" gives 2500 ms. Trailing text, such as "5s", is refused, and so are a negative value and
// one over 600. NaN fails both comparisons and is refused too.
std::chrono::milliseconds WaitOption(const ParsedArgs &args) {
    std::string text = FromOptionOrEnvironment(args, "wait", "TALVOCTL_WAIT");
    if (text.empty()) return kDefaultStateWait;
    char *end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(seconds >= 0 && seconds <= 600)) {
        throw UsageFailure("--wait (or TALVOCTL_WAIT) takes a number of seconds from 0 to 600");
    }
    // Truncates toward zero, so 0.0005 gives 0 ms.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

Credentials ReadCredentials(const ParsedArgs &args) {
    Credentials credentials{FromOptionOrEnvironment(args, "user", "TALVOCTL_USER"),
                            FromOptionOrEnvironment(args, "password", "TALVOCTL_PASSWORD")};
    // Both are needed, and the check comes before any library or network work.
    if (credentials.user.empty() || credentials.password.empty()) {
        throw UsageFailure("log in with --user NAME --password PASSWORD, or set TALVOCTL_USER and "
                           "TALVOCTL_PASSWORD");
    }
    return credentials;
}

// The global options among a command's own, so they may follow its words.
std::vector<OptionDef> WithGlobalOptions(const Command &command) {
    std::vector<OptionDef> options = GlobalOptions();
    options.insert(options.end(), command.options.begin(), command.options.end());
    return options;
}

int RunCommand(const std::vector<Command> &commands, const std::vector<std::string> &args, Output &out) {
    ParsedArgs global;
    // Options placed before the command words are taken here; rest starts at the command name.
    std::vector<std::string> rest = TakeGlobalOptions(args, GlobalOptions(), global);
    // --version wins over everything else on the line.
    if (global.Has("version")) {
        std::printf("talvoctl %s (KORVEL)\n", KORVEL_VERSION);
        return kExitOk;
    }
    if (rest.empty() || rest[0] == "help") {
        // The words after "help" name the topic; for a bare "talvoctl" the topic is empty.
        std::vector<std::string> topic(rest.empty() ? rest.begin() : rest.begin() + 1, rest.end());
        const Command *command = FindCommand(commands, topic);
        if (command) {
            std::fputs(CommandHelp(*command).c_str(), stdout);
        } else {
            std::fputs(OverviewHelp(commands, topic.empty() || !IsFamily(commands, topic[0]) ? "" : topic[0]).c_str(),
                       stdout);
        }
        // A bare "talvoctl" prints the overview but exits as a usage error. "talvoctl help" or
        // "talvoctl --help" exits 0.
        return rest.empty() && !global.Has("help") ? kExitUsage : kExitOk;
    }
    const Command *command = FindCommand(commands, rest);
    if (command == nullptr) {
        // A family word alone lists its commands on stderr and then fails as a usage error.
        if (IsFamily(commands, rest[0])) {
            std::fputs(OverviewHelp(commands, rest[0]).c_str(), stderr);
            throw UsageFailure("talvoctl " + rest[0] + " needs one of the words above");
        }
        throw UsageFailure("unknown command \"" + rest[0] + "\" (talvoctl help lists the commands)");
    }
    // Starting from the global options keeps those given before the command name.
    ParsedArgs parsed = global;
    ParseArguments({rest.begin() + static_cast<long>(NameWords(*command)), rest.end()},
                   WithGlobalOptions(*command), parsed);
    // Set before anything can fail, so Run's handler prints later failures in the chosen form.
    out = Output(parsed.Has("json"));
    if (parsed.Has("help")) {
        std::fputs(CommandHelp(*command).c_str(), stdout);
        return kExitOk;
    }
    // Read before the backend is chosen, so a bad --wait fails even for service commands.
    std::chrono::milliseconds wait = WaitOption(parsed);
    // Service commands never open a Session: no library login and no right check here. The
    // credentials go to talvod with each request instead.
    if (command->backend == Backend::Service) {
        ServiceClient service(ServiceUrl(FromOptionOrEnvironment(parsed, "service", "TALVOCTL_SERVICE")),
                              ReadCredentials(parsed));
        Context context{out, nullptr, &service, parsed, wait};
        command->run(context);
        return kExitOk;
    }
    // The Session logs in and must outlive command->run; its destructor logs out and releases the
    // library.
    Session session(ReadCredentials(parsed), out);
    session.Require(command->right);
    Context context{out, &session, nullptr, parsed, wait};
    command->run(context);
    return kExitOk;
}

// Whether the command line asks for JSON, also when it is wrong in another
// way: a script then reads its failure as JSON too.
bool JsonWanted(const std::vector<std::string> &args) {
    for (const std::string &arg : args) {
        if (arg == "--") return false;
        if (arg == "--json" || arg == "-j") return true;
    }
    return false;
}

} // namespace

int Run(const std::vector<std::string> &args) {
    std::vector<Command> commands = AllCommands();
    Output out(false);
    try {
        int status = RunCommand(commands, args, out);
        // Flushes so buffered results are written before the exit status is returned.
        std::fflush(stdout);
        return status;
    } catch (const Failure &failure) {
        // A failure that came before RunCommand set the output form would otherwise print as text.
        if (JsonWanted(args)) out = Output(true);
        out.ShowFailure(failure);
        return failure.ExitStatus();
    } catch (const std::exception &error) {
        if (JsonWanted(args)) out = Output(true);
        out.ShowFailure(Failure(-1, "failed", error.what(), kExitFailed));
        return kExitFailed;
    }
}

} // namespace talvoctl
