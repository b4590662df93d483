// Runs talvod as a child process on a data folder of its own, against
// simulated receivers served by this test process in the same test network,
// and talks to its API over HTTP.
#pragma once

#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "json_reading.h"
#include "talvo_sim/fleet.h"
#include "temp_dir.h"

namespace talvod_test {

using korvel::testing::JsonPtr;

// A program run in the background, its standard output and error in a file.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string> &argv, const std::string &folder, const std::string &output_file,
                 const std::map<std::string, std::string> &env = {});
    ~ChildProcess(); // kills it when it still runs
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    // The exit status once it ended; -1 when a signal ended it or `limit` passed.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool Ended();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

struct HttpResult {
    long status = 0; // 0 when nothing answered
    std::string body;
    std::string content_type;
    std::string www_authenticate;
};

// One HTTP request; no authentication when `user` is empty.
HttpResult Http(const std::string &method, const std::string &url, const std::string &body = "",
                const std::string &user = "admin", const std::string &password = "pelun");

// A program run to its end: exit status, standard output and error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

using korvel::testing::Items;
using korvel::testing::Number;
using korvel::testing::ParseJson;
using korvel::testing::Text;

class ServiceTest : public ::testing::Test {
protected:
    static constexpr int kRefreshMs = 250;
    static constexpr const char *kApi = "http://127.0.0.1:8740";
    static constexpr const char *kMetricsListen = "127.0.0.1:9187";

    ServiceTest();
    ~ServiceTest() override;

    // A receiver at 127.0.70.<index>, MAC 02:54:56:00:70:<index>.
    talvo_sim::ReceiverConfig AddReceiver(int index, const std::string &state = "idle", std::uint32_t run_time = 3600);
    // The device store listing these receivers as managed, as if adopted.
    void Manage(const std::vector<talvo_sim::ReceiverConfig> &receivers);
    // An operator account besides admin (AccountInfo.ini, before the start).
    void AddAccount(const std::string &user, const std::string &password, int type);
    // Exactly these accounts: name, password, type.
    struct Account {
        std::string name;
        std::string password;
        int type;
    };
    void WriteAccounts(const std::vector<Account> &accounts);

    // Starts talvod on the folder and waits until its API answers.
    void StartService(const std::vector<std::string> &extra = {});
    // SIGTERM and the exit status.
    int StopService();
    void KillService();
    std::string ServiceLog() const { return folder_.Read("talvod.log"); }

    HttpResult Api(const std::string &method, const std::string &path, const std::string &body = "",
                   const std::string &user = "admin", const std::string &password = "pelun") const;
    // GET `path` as admin, expecting 200 and JSON.
    JsonPtr Get(const std::string &path) const;
    // The events of one device (or of the fleet for an empty MAC) of `kind`.
    std::vector<JsonPtr> EventsOf(const std::string &mac, const std::string &kind) const;
    // Waits until the device reads as reachable (or not) through the API.
    bool WaitReachable(const std::string &mac, bool reachable) const;

    // Runs a program in the data folder to its end.
    RunResult RunProgram(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env = {});

    talvo_sim::Fleet fleet_;
    korvel::testing::TempDir folder_;
    std::map<std::string, std::string> service_env_; // added to talvod's environment
    std::unique_ptr<ChildProcess> service_;
};

// Milliseconds since 1970.
std::int64_t NowMs();

} // namespace talvod_test
