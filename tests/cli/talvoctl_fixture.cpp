/*
 * Test fixture that starts a simulated fleet for its own lifetime, adds numbered receivers, writes
 * a DevsInfo.ini device list into its folder and runs the talvoctl program there as a child. Run
 * connects the child's standard output and error to pipes and starts it with posix_spawn.
 * RunOnTerminal gives the child a 120 by 40 pseudo-terminal instead. Both read the output until it
 * ends and then reap the child, sharing one 120-second deadline after which the child is killed.
 */
#include "talvoctl_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "child_environment.h"
#include "quick_fleet.h"

namespace talvoctl_test {
namespace {

constexpr auto kRunLimit = std::chrono::seconds(120);

// Defaults for user, password and wait time are set first, and entries in changes replace or add
// to them.
std::vector<std::string> Environment(const std::map<std::string, std::string> &changes) {
    std::map<std::string, std::string> variables{
        {"TALVOCTL_USER", "admin"},
        {"TALVOCTL_PASSWORD", "pelun"},
        {"TALVOCTL_WAIT", "30"}, // device states settle long before on a quiet machine
    };
    for (const auto &[name, value] : changes) variables[name] = value;
    return korvel::testing::ChildEnvironment(variables);
}

using korvel::testing::Pointers;

// Reads the descriptors until both end or the deadline passes.
void Drain(int out_fd, int err_fd, RunResult &run, std::chrono::steady_clock::time_point deadline) {
    pollfd watched[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *targets[2] = {&run.out, &run.err};
    // With an err_fd of -1, only the first descriptor counts toward open, and poll ignores the
    // entry with a negative descriptor.
    int open = err_fd >= 0 ? 2 : 1;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 200 ms timeout lets the loop check the deadline even when the child writes nothing.
        if (poll(watched, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t got = read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                watched[i].fd = -1;
                --open;
            }
        }
    }
}

// Checks every 10 ms. Past the deadline the child is killed and waited for, and the result is -1,
// the same value returned when the child ended by a signal.
int Reap(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string Describe(const RunResult &run) {
    return "exit status " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "--- stderr\n" + run.err;
}

TalvoctlTest::TalvoctlTest() : fleet_(korvel::testing::QuickFleetOptions(true)) { fleet_.Start(); }

TalvoctlTest::~TalvoctlTest() { fleet_.Stop(); }

talvo_sim::ReceiverConfig TalvoctlTest::AddReceiver(int index, const std::string &model, const std::string &state,
                                                     std::uint32_t run_time) {
    talvo_sim::ReceiverConfig receiver = korvel::testing::NumberedReceiver(60, index);
    receiver.model = model;
    receiver.state = state;
    receiver.run_time = run_time;
    // Each receiver gets an SSID naming its index, so index 3 gives Room 3.
    receiver.settings[talvo_sim::kNetSettings]["wifi_ssid"] = "Room " + std::to_string(index);
    fleet_.Add(receiver);
    return receiver;
}

// Writes every given receiver into DevsInfo.ini with Dev_Num equal to their count; the fields are
// inserted as raw text.
void TalvoctlTest::Manage(const std::vector<talvo_sim::ReceiverConfig> &receivers) {
    std::string devices;
    for (const auto &r : receivers) {
        if (!devices.empty()) devices += ",";
        devices += R"({"Wifi_SSID":"","Wired_IpAddr":")" + r.address + R"(","Device_Type":")" + r.model +
                   R"(","Device_Ver":"","Wired_MacAddr":")" + r.mac +
                   R"(","Device_UserName":"TALVO","Device_PwdMd5":"","Device_Alias":"","Device_Group":""})";
    }
    folder_.Write("DevsInfo.ini", R"({"DevOperateUserName":"TALVO","DevOperatePwdMd5":")" +
                                      talvo_sim::Md5Hex("WQZNE847") + R"(","Dev_Num":)" +
                                      std::to_string(receivers.size()) + R"(,"Devices":[)" + devices + "]}");
}

RunResult TalvoctlTest::Run(const std::vector<std::string> &args, const std::map<std::string, std::string> &env) {
    std::vector<std::string> argv_texts{TALVOCTL_PROGRAM};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = Environment(env);
    int out[2], err[2];
    RunResult run;
    // If either pipe fails, run is returned untouched and no child starts. The pipes close on
    // exec, but the copies dup2 places on descriptors 1 and 2 do not, so only those copies reach
    // the program.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.Path().c_str());
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, TALVOCTL_PROGRAM, &actions, nullptr, Pointers(argv_texts).data(),
                              Pointers(env_texts).data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed so Drain sees end of file once the child exits.
    close(out[1]);
    close(err[1]);
    // A failed spawn leaves run without any output or status from a child.
    if (spawned == 0) {
        auto deadline = std::chrono::steady_clock::now() + kRunLimit;
        Drain(out[0], err[0], run, deadline);
        run.status = Reap(pid, deadline);
    }
    close(out[0]);
    close(err[0]);
    return run;
}

RunResult TalvoctlTest::RunOnTerminal(const std::vector<std::string> &args) {
    std::vector<std::string> argv_texts{TALVOCTL_PROGRAM};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = Environment({{"TERM", "xterm"}});
    std::vector<char *> argv = Pointers(argv_texts), envp = Pointers(env_texts);
    std::string folder = folder_.Path().string();
    RunResult run;
    int terminal = -1;
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) {
        // A failed chdir or execve ends the child with status 127.
        if (chdir(folder.c_str()) == 0) execve(TALVOCTL_PROGRAM, argv.data(), envp.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    Drain(terminal, -1, run, deadline); // a pseudo-terminal's end reads as an error
    run.status = Reap(pid, deadline);
    close(terminal);
    return run;
}

} // namespace talvoctl_test
