/*
 * Runs a simulator program as a child process and prepares what a benchmark needs around it.
 * WriteDeviceStore and RaiseOpenFileLimit are set-up steps, and SpawnLogged starts any program
 * with its standard error sent to a file. SimulatorProcess links to the child through two pipes:
 * commands are written to the child's standard input, and its standard output is read back line by
 * line through the pending_ buffer. WaitReady should come first, then Commands. StatusKb and
 * CpuSeconds read the child's figures from /proc while pid_ is valid, and Stop or the destructor
 * ends it.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace korvel::bench {

void WriteDeviceStore(const std::vector<talvo_sim::ReceiverConfig> &fleet) {
    // Builds JSON text field by field. Dev_Num carries the fleet size, and each device gets its
    // address, model and MAC, with every other field left empty. Values are inserted exactly as
    // they stand.
    std::string text = R"({"DevOperateUserName":"TALVO","DevOperatePwdMd5":")" + talvo_sim::Md5Hex("WQZNE847") +
                       R"(","Dev_Num":)" + std::to_string(fleet.size()) + R"(,"Devices":[)";
    for (size_t i = 0; i < fleet.size(); ++i) {
        const talvo_sim::ReceiverConfig &r = fleet[i];
        // A comma goes before every entry but the first, so a fleet of three gives
        // {...},{...},{...}.
        text += (i ? "," : "") + std::string(R"({"Wifi_SSID":"","Wired_IpAddr":")") + r.address +
                R"(","Device_Type":")" + r.model + R"(","Device_Ver":"","Wired_MacAddr":")" + r.mac +
                R"(","Device_UserName":"","Device_PwdMd5":"","Device_Alias":"","Device_Group":""})";
    }
    // The closing "]}" is appended here; the stream truncates any earlier DevsInfo.ini.
    std::ofstream("DevsInfo.ini") << text << "]}";
}

void RaiseOpenFileLimit() {
    rlimit limit{};
    // Nothing changes when the limits cannot be read, and a failing setrlimit is ignored.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

pid_t SpawnLogged(const std::vector<std::string> &args, const std::string &log_file) {
    std::vector<const char *> argv;
    for (const std::string &arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file is opened in the child only, truncated, with mode 0644; stdout stays shared with
    // the parent.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // Uses posix_spawn, not posix_spawnp, so argv[0] must be a path; PATH is not searched.
    // posix_spawn reports failure through its result, which is mapped to -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char **>(argv.data()), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

SimulatorProcess::SimulatorProcess(const std::vector<std::string> &arguments) {
    int in[2], out[2];
    // `in` carries commands to the child, and `out` carries the child's replies back.
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child closes the parent's ends, so closing input_ here lets the child see end of file on
    // its standard input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<const char *> argv{SIM_PROGRAM};
    for (const std::string &argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    int spawned = posix_spawn(&pid_, SIM_PROGRAM, &actions, nullptr, const_cast<char **>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; otherwise read on output_ would never return 0 after the
    // child exits.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        // SIM_PROGRAM must be a string literal, because it is joined to the message by literal
        // concatenation.
        throw std::runtime_error("cannot start " SIM_PROGRAM);
    }
}

SimulatorProcess::~SimulatorProcess() {
    if (pid_ > 0) Stop();
    close(input_);
    close(output_);
}

bool SimulatorProcess::ReadLine(std::string &line) {
    for (;;) {
        // Bytes after a newline stay in pending_ for the next call. On false, `line` keeps what it
        // held, and an unterminated last line is never returned.
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        ssize_t got = read(output_, buffer, sizeof buffer);
        // 0 means end of file, -1 means a read error; both end the line stream.
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

bool SimulatorProcess::WaitReady() {
    std::string line;
    // Lines before the match are discarded. Any line containing "serving" counts.
    while (ReadLine(line))
        if (line.find("serving") != std::string::npos) return true;
    return false;
}

int SimulatorProcess::Commands(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    for (size_t written = 0; written < text.size();) {
        ssize_t n = write(input_, text.data() + written, text.size() - written);
        // A failed write reports 0 answered, without reading any replies.
        if (n <= 0) return 0;
        written += static_cast<size_t>(n);
    }
    int ok = 0;
    std::string reply;
    for (size_t answered = 0; answered < lines.size() && ReadLine(reply);) {
        if (reply == "ok") ++ok;
        // Only "ok" and lines starting with "error" count as replies. Other output is skipped, so
        // for 3 commands answered ok, error, ok the result is 2.
        if (reply == "ok" || reply.rfind("error", 0) == 0) ++answered;
    }
    return ok;
}

long SimulatorProcess::StatusKb(const std::string &field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Matching "field:" as a prefix keeps "Vm" from matching "VmRSS". stol skips the spaces
        // and stops before " kB", so "VmRSS:   1234 kB" gives 1234.
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

double SimulatorProcess::CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Parsing starts after the last ')', so a command name with spaces or parentheses cannot shift
    // the fields. The +2 skips ") ".
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    // Skips stat fields 3 to 13 (state through cmajflt), leaving utime and stime.
    for (int i = 0; i < 11; ++i) fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    // Converts clock ticks to seconds: 250 ticks at 100 ticks per second give 2.5.
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int SimulatorProcess::Stop() {
    // Later calls return -1, because pid_ is reset below; this keeps the destructor from stopping
    // the child twice.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A normal exit gives its code. A child killed by the SIGTERM itself gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace korvel::bench
