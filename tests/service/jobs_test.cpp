// Jobs in talvod end to end: the service over simulated receivers, its job
// clock set by the test (a file named by TALVOD_CLOCK_FILE) so that cron
// times, windows and verification time-outs pass without waiting, while the
// receivers reboot and install in real (short) time.
#include <signal.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "eventually.h"
#include "service_fixture.h"

namespace talvod_test {
namespace {

using korvel::testing::Eventually;
using talvo_sim::ReceiverConfig;

// The service runs in China Standard Time (UTC+8, no daylight saving), so
// local times are known here.
constexpr std::int64_t kHourMs = 3600 * 1000LL;
// The Local arithmetic below adds whole days and hours as fixed numbers of ms, which holds because
// the service zone has no daylight saving.
constexpr std::int64_t kDayMs = 24 * kHourMs;

// Local (UTC+8) time on 2030-03-10 plus `days` as milliseconds since 1970.
std::int64_t Local(int days, int hour, int minute) {
    // timegm gives 2030-03-10 00:00 UTC. Local time is UTC+8, so 8 h are taken off: Local(0, 2, 0)
    // is 18:00 UTC on 9 March.
    std::tm utc{};
    utc.tm_year = 2030 - 1900;
    utc.tm_mon = 2;
    utc.tm_mday = 10;
    return static_cast<std::int64_t>(timegm(&utc)) * 1000 + days * kDayMs + (hour - 8) * kHourMs +
           minute * 60 * 1000LL;
}

// Substring test used for error texts, logs and metrics.
bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class JobsTest : public ServiceTest {
protected:
    // The environment is set before any test starts the service: TZ so its local time agrees with
    // Local, and the clock file it reads time from. Day 0, 01:00 is an hour before every 02:00
    // window.
    JobsTest() {
        service_env_["TZ"] = "Asia/Shanghai";
        service_env_["TALVOD_CLOCK_FILE"] = folder_.File("clock");
        SetClock(Local(0, 1, 0));
    }

    // Every service a test started stops cleanly (the sanitizer builds make
    // a race or a leak a failed stop).
    void TearDown() override {
        // Only a service that was started and is still running is stopped, and its stop must exit
        // 0. A failure shows the service log.
        if (service_ && !service_->Ended()) {
            EXPECT_EQ(StopService(), 0) << ServiceLog();
        }
    }

    // The temporary stream is flushed and closed at the end of its statement. Writing to clock.new
    // then renaming replaces clock in one step, so the service reads the old time or the new one,
    // never a partial number.
    void SetClock(std::int64_t ms) {
        std::ofstream(folder_.File("clock.new")) << ms << '\n';
        std::rename(folder_.File("clock.new").c_str(), folder_.File("clock").c_str()); // never read half-written
    }

    // Creates a job; its id, or -1 with the failure recorded.
    std::int64_t Create(const std::string &body, const std::string &user = "admin",
                        const std::string &password = "pelun") {
        // The id is read only from a 201 answer. -1 makes later Job and Outcomes calls fail
        // instead of reading another job.
        HttpResult result = Api("POST", "/api/v1/jobs", body, user, password);
        EXPECT_EQ(result.status, 201) << body << ": " << result.body;
        JsonPtr job = ParseJson(result.body);
        return result.status == 201 ? static_cast<std::int64_t>(Number(job.get(), "id")) : -1;
    }

    JsonPtr Job(std::int64_t id) const { return Get("/api/v1/jobs/" + std::to_string(id)); }

    // The outcome of each device of the job's current run, by MAC.
    std::map<std::string, std::string> Outcomes(std::int64_t id) const {
        // Keyed by MAC. Callers index with operator[], so a MAC not yet listed reads as an empty
        // outcome and the waits keep polling.
        std::map<std::string, std::string> outcomes;
        JsonPtr job = Job(id);
        for (const cJSON *device : Items(cJSON_GetObjectItemCaseSensitive(job.get(), "devices"))) {
            outcomes[Text(device, "mac")] = Text(device, "outcome");
        }
        return outcomes;
    }

    // The receiver takes the reboot command (the TCP one answers "Success")
    // but does not reboot.
    void RebootIgnoredBy(const ReceiverConfig &r) {
        // Both datagram command names fail with an error code, while the TCP DeviceReboot answers
        // "Success". The service thus counts the command as sent, but the receiver's run time
        // never restarts, and verification fails at its time-out.
        fleet_.InjectFault(r.mac, "reboot", {talvo_sim::FaultType::ErrCode, 1});
        fleet_.InjectFault(r.mac, "dev_reboot", {talvo_sim::FaultType::ErrCode, 1});
        fleet_.InjectFault(r.mac, "DeviceReboot", {talvo_sim::FaultType::ResultText, 0, "Success"});
    }

    // How many TCP reboot commands the receiver received.
    int TcpReboots(const ReceiverConfig &r) const {
        // Counts commands received over TCP, each true comparison adding 1. Reboots, below, counts
        // reboots actually done.
        int count = 0;
        for (const auto &request : fleet_.Requests(r.mac)) count += request.protocol == "tcp";
        return count;
    }

    bool WaitState(std::int64_t id, const std::string &state) const {
        // Polls the job's state until it matches or Eventually gives up; false then fails the
        // caller's ASSERT.
        return Eventually([&] { return Text(Job(id).get(), "state") == state; });
    }

    bool WaitOutcome(std::int64_t id, const std::string &mac, const std::string &outcome) const {
        return Eventually([&] { return Outcomes(id)[mac] == outcome; });
    }

    // Reboots the simulator performed, as opposed to commands sent.
    int Reboots(const ReceiverConfig &r) const { return fleet_.Snapshot(r.mac).reboots; }

    // Lets the scheduler look a few times at a clock that stands still.
    void Idle() const { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); }

    // Creates the group, then moves each member into it. An empty member list leaves an empty
    // group, which the malformed-request test relies on.
    void Group(const std::string &name, const std::vector<ReceiverConfig> &members) {
        ASSERT_EQ(Api("POST", "/api/v1/groups", "{\"name\":\"" + name + "\"}").status, 201);
        for (const ReceiverConfig &r : members) {
            ASSERT_EQ(Api("PATCH", "/api/v1/devices/" + r.mac, "{\"group\":\"" + name + "\"}").status, 200);
        }
    }

    // The receivers managed, the service started and every one seen answering.
    void StartWith(const std::vector<ReceiverConfig> &receivers) {
        // Managed before the start, so that the service knows the receivers from its first look.
        // Each must be seen reachable before a job is created, or jobs would find it offline.
        Manage(receivers);
        StartService();
        for (const ReceiverConfig &r : receivers) ASSERT_TRUE(WaitReachable(r.mac, true)) << ServiceLog();
    }
};

// Created at 01:59, so the first next_run is 02:00 that same day and nothing runs while idle. At
// 02:00 run 1 verifies A and next_run moves a day on. 02:30 and the next day's 01:59 start
// nothing. The next day's 02:00 starts run 2.
TEST_F(JobsTest, CronJobFiresAtItsTimesAndNotOtherwise) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2);
    StartWith({a, b});
    Group("会议室", {a});
    SetClock(Local(0, 1, 59));
    // The group name is not ASCII; it passes through JSON and the API unchanged.
    std::int64_t id = Create(R"({"operation":"reboot","group":"会议室","cron":"0 2 * * *","window":"02:00-04:00"})");
    Idle();
    EXPECT_EQ(Number(Job(id).get(), "run"), 0);
    EXPECT_EQ(Text(Job(id).get(), "next_run"), "2030-03-10T02:00:00.000+08:00");

    SetClock(Local(0, 2, 0));
    ASSERT_TRUE(WaitOutcome(id, a.mac, "verified")) << ServiceLog();
    ASSERT_TRUE(WaitState(id, "scheduled"));
    EXPECT_EQ(Text(Job(id).get(), "next_run"), "2030-03-11T02:00:00.000+08:00");

    SetClock(Local(0, 2, 30)); // the same day again: no second run
    Idle();
    SetClock(Local(1, 1, 59));
    Idle();
    EXPECT_EQ(Number(Job(id).get(), "run"), 1);
    EXPECT_EQ(Reboots(a), 1);

    SetClock(Local(1, 2, 0));
    ASSERT_TRUE(Eventually([&] { return Number(Job(id).get(), "run") == 2; }));
    ASSERT_TRUE(WaitOutcome(id, a.mac, "verified")) << ServiceLog();
    EXPECT_EQ(Reboots(a), 2);
    EXPECT_EQ(Reboots(b), 0) << "the group alone";
}

// Created at 05:00, after that day's window. The next day at 01:59 nothing has run; at 02:00 the
// window opens and the one run reboots A once and finishes.
TEST_F(JobsTest, NothingStartsOutsideTheWindow) {
    ReceiverConfig a = AddReceiver(1);
    StartWith({a});
    SetClock(Local(0, 5, 0)); // after the day's window
    std::int64_t id = Create(R"({"operation":"reboot","all":true,"window":"02:00-04:00"})");
    Idle();
    SetClock(Local(1, 1, 59));
    Idle();
    EXPECT_EQ(Number(Job(id).get(), "run"), 0);
    EXPECT_EQ(Reboots(a), 0);
    SetClock(Local(1, 2, 0));
    ASSERT_TRUE(WaitState(id, "done")) << ServiceLog();
    EXPECT_EQ(Outcomes(id)[a.mac], "verified");
    EXPECT_EQ(Reboots(a), 1);
}

// Waves 1,100% put A alone in the first stage, and stop_after 0 stops the job at the first
// failure. A ignores the reboot, so it stays unverified until the test clock passes its 60 s.
TEST_F(JobsTest, StagedRebootStopsWhenTheFirstStageDoesNotComeBack) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2), c = AddReceiver(3);
    StartWith({a, b, c});
    RebootIgnoredBy(a);
    std::int64_t id = Create(R"({"operation":"reboot","macs":[")" + a.mac + R"(",")" + b.mac + R"(",")" + c.mac +
                             R"("],"waves":"1,100%","stop_after":0,"verify_timeout_s":60})");
    ASSERT_TRUE(Eventually([&] { return TcpReboots(a) == 1; }));
    Idle();
    // The clock still stands at 01:00, inside the 60 s.
    EXPECT_EQ(Outcomes(id)[a.mac], "running") << "still waiting for it within its time";
    // 01:02 is 120 s after 01:00, past the 60 s time-out.
    SetClock(Local(0, 1, 2)); // past the 60 s
    ASSERT_TRUE(WaitState(id, "stopped")) << ServiceLog();
    JsonPtr job = Job(id);
    EXPECT_TRUE(Contains(Text(job.get(), "reason"), "1 devices failed, more than 0")) << Text(job.get(), "reason");
    std::map<std::string, std::string> outcomes = Outcomes(id);
    EXPECT_EQ(outcomes[a.mac], "failed");
    EXPECT_EQ(outcomes[b.mac], "stopped");
    EXPECT_EQ(outcomes[c.mac], "stopped");
    // Devices are listed in the order given, so the first is A.
    const cJSON *first = Items(cJSON_GetObjectItemCaseSensitive(job.get(), "devices"))[0];
    EXPECT_TRUE(Contains(Text(first, "error"), "run time did not restart")) << Text(first, "error");
    // B and C were never sent a reboot by either protocol, and none happened.
    for (const ReceiverConfig &r : {b, c}) {
        EXPECT_EQ(Reboots(r), 0);
        for (const auto &request : fleet_.Requests(r.mac)) {
            EXPECT_NE(request.action, "reboot") << r.mac;
            EXPECT_NE(request.protocol, "tcp") << r.mac;
        }
    }
}

// A ignores the reboot, so the first job's verification holds the device. The second job stays
// queued and sends nothing until the clock passes the first time-out; then it sends its own TCP
// reboot.
TEST_F(JobsTest, NoTwoJobsOnOneDeviceAtOnce) {
    ReceiverConfig a = AddReceiver(1);
    StartWith({a});
    RebootIgnoredBy(a); // its verification stays open until the clock passes its time-out
    std::int64_t first = Create(R"({"operation":"reboot","all":true,"verify_timeout_s":60})");
    ASSERT_TRUE(Eventually([&] { return TcpReboots(a) == 1; }));
    std::int64_t second = Create(R"({"operation":"reboot","all":true,"verify_timeout_s":60})");
    Idle();
    EXPECT_EQ(Outcomes(second)[a.mac], "queued") << "waits for the first job's verification";
    EXPECT_EQ(TcpReboots(a), 1);
    SetClock(Local(0, 1, 2));
    ASSERT_TRUE(WaitOutcome(first, a.mac, "failed"));
    ASSERT_TRUE(Eventually([&] { return TcpReboots(a) == 2; })) << "then the second job's turn";
    EXPECT_EQ(Outcomes(second)[a.mac], "running");
}

// The file is named after the model, TALVO_JX. A reports the expected version once the test sets
// it and is verified. B keeps V2.1.0 and stays running until 600 s past 01:00, i.e. 01:10. At
// 01:11 it fails with both versions in its error. With no stop rule, the job still ends done.
TEST_F(JobsTest, UpgradeIsVerifiedByTheExpectedVersion) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2);
    StartWith({a, b});
    folder_.Write("TALVO_JX.tar.bz2", std::string(4096, 'x'));
    std::int64_t id = Create(R"({"operation":"upgrade","all":true,"file":")" + folder_.File("TALVO_JX.tar.bz2") +
                             R"(","version":"TALVO_JX-V2.2.0","verify_timeout_s":600})");
    ASSERT_TRUE(Eventually([&] { return !fleet_.Snapshot(a.mac).files.empty(); })) << ServiceLog();
    fleet_.SetVersion(a.mac, "TALVO_JX-V2.2.0"); // A installs the new firmware; B keeps its own
    ASSERT_TRUE(WaitOutcome(id, a.mac, "verified")) << ServiceLog();
    Idle();
    EXPECT_EQ(Outcomes(id)[b.mac], "running");
    SetClock(Local(0, 1, 11));
    ASSERT_TRUE(WaitOutcome(id, b.mac, "failed")) << ServiceLog();
    JsonPtr job = Job(id);
    const cJSON *second = Items(cJSON_GetObjectItemCaseSensitive(job.get(), "devices"))[1];
    EXPECT_TRUE(Contains(Text(second, "error"), "reports version TALVO_JX-V2.1.0, not TALVO_JX-V2.2.0"))
        << Text(second, "error");
    EXPECT_TRUE(WaitState(id, "done"));
}

// A and B are offline when the job starts at 02:00, so they are skipped and only C reboots at
// once. A coming back inside the window is then rebooted and verified, while the job stays running
// for B. At 04:00, the window's exclusive end, B gets window closed and the job ends done without
// rebooting it.
TEST_F(JobsTest, OfflineReceiverIsDoneWhenBackInsideTheWindowElseWindowClosed) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2), c = AddReceiver(3);
    StartWith({a, b, c});
    fleet_.TakeOffline(a.mac);
    fleet_.TakeOffline(b.mac);
    ASSERT_TRUE(WaitReachable(a.mac, false) && WaitReachable(b.mac, false));
    SetClock(Local(0, 2, 0));
    std::int64_t id = Create(R"({"operation":"reboot","all":true,"window":"02:00-04:00"})");
    ASSERT_TRUE(WaitOutcome(id, c.mac, "verified")) << ServiceLog();
    EXPECT_EQ(Outcomes(id)[a.mac], "skipped offline");
    EXPECT_EQ(Outcomes(id)[b.mac], "skipped offline");

    fleet_.BringBack(a.mac);
    ASSERT_TRUE(WaitOutcome(id, a.mac, "verified")) << ServiceLog();
    EXPECT_EQ(Text(Job(id).get(), "state"), "running") << "B may still come back while the window is open";
    SetClock(Local(0, 4, 0));
    ASSERT_TRUE(WaitState(id, "done"));
    EXPECT_EQ(Outcomes(id)[b.mac], "window closed");
    EXPECT_EQ(Text(Job(id).get(), "reason"), "its window closed");
    EXPECT_EQ(Reboots(b), 0);
}

// D is offline, so the run cannot finish before the service is killed. After the restart the same
// run goes on: only D is rebooted, and each receiver ends with exactly one reboot, so A, B and C
// were not repeated.
TEST_F(JobsTest, KilledServiceContinuesTheJobWithoutRepeatingFinishedDevices) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2), c = AddReceiver(3), d = AddReceiver(4);
    StartWith({a, b, c, d});
    fleet_.TakeOffline(d.mac);
    ASSERT_TRUE(WaitReachable(d.mac, false));
    SetClock(Local(0, 2, 0));
    std::int64_t id = Create(R"({"operation":"reboot","all":true,"waves":"2,100%","window":"02:00-04:00"})");
    for (const ReceiverConfig &r : {a, b, c}) ASSERT_TRUE(WaitOutcome(id, r.mac, "verified")) << ServiceLog();
    KillService();

    fleet_.BringBack(d.mac);
    StartService();
    ASSERT_TRUE(WaitOutcome(id, d.mac, "verified")) << ServiceLog();
    ASSERT_TRUE(WaitState(id, "done"));
    for (const ReceiverConfig &r : {a, b, c, d}) EXPECT_EQ(Reboots(r), 1) << r.mac;
    EXPECT_TRUE(Contains(ServiceLog(), "continues run 1"));
}

// The viewer account may read jobs but gets 403 on create and cancel. Rights are checked again at
// run time: after the accounts change, both jobs are refused at 03:00 with a reason naming the
// account, and nothing reboots.
TEST_F(JobsTest, RightsToCreateAndToRun) {
    ReceiverConfig a = AddReceiver(1);
    WriteAccounts({{"admin", "pelun", 0}, {"ops", "ops12345", 1}, {"viewer", "look1234", 2}});
    StartWith({a});
    const std::string body = R"({"operation":"reboot","all":true,"at":"2030-03-10T03:00"})";
    HttpResult refused = Api("POST", "/api/v1/jobs", body, "viewer", "look1234");
    EXPECT_EQ(refused.status, 403) << refused.body;
    std::int64_t by_admin = Create(body);
    std::int64_t by_ops = Create(body, "ops", "ops12345");
    EXPECT_EQ(Api("GET", "/api/v1/jobs", "", "viewer", "look1234").status, 200);
    EXPECT_EQ(Api("GET", "/api/v1/jobs/" + std::to_string(by_admin), "", "viewer", "look1234").status, 200);
    EXPECT_EQ(Api("POST", "/api/v1/jobs/" + std::to_string(by_admin) + "/cancel", "", "viewer", "look1234").status,
              403);

    // By run time admin has become an ordinary user and ops is gone: neither job runs.
    ASSERT_EQ(StopService(), 0);
    // The service is restarted with the new account file, as the change is read at start in this
    // test.
    WriteAccounts({{"admin", "pelun", 2}, {"root", "rootpw", 0}});
    StartService();
    SetClock(Local(0, 3, 0));
    ASSERT_TRUE(WaitState(by_admin, "refused") && WaitState(by_ops, "refused")) << ServiceLog();
    EXPECT_EQ(Text(Job(by_admin).get(), "reason"), "the account admin that created it is no longer an administrator");
    EXPECT_EQ(Text(Job(by_ops).get(), "reason"), "the account ops that created it no longer exists");
    EXPECT_EQ(Reboots(a), 0);
}

// Every row must get 400 with its message. The final empty list shows that no rejected request
// left a job behind. The upgrade file is named for TALVO_HX while the receiver's model is
// TALVO_JX.
TEST_F(JobsTest, MalformedRequestsGet400AndCreateNothing) {
    ReceiverConfig a = AddReceiver(1);
    StartWith({a});
    Group("空组", {});
    folder_.Write("TALVO_HX.tar.bz2", "x");
    const std::string wrong_model = folder_.File("TALVO_HX.tar.bz2");
    struct Case {
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {R"({"operation":"reboot","all":true,"cron":"0 25 * * *"})", "holds a value outside 0-23"},
        {R"({"operation":"reboot","all":true,"cron":"0 2 * *"})", "has 4"},
        {R"({"operation":"reboot","all":true,"window":"04:00-02:00"})", "ends before it starts"},
        {R"({"operation":"reboot","all":true,"window":"2am-4am"})", "is no HH:MM-HH:MM"},
        {R"({"operation":"reboot","macs":[]})", "at least one"},
        {R"({"operation":"reboot","group":"空组"})", "the group 空组 holds no device"},
        {R"({"operation":"reboot","group":"nowhere"})", "there is no group named nowhere"},
        {R"({"operation":"reboot","macs":["02:54:56:99:99:99"]})", "no managed device"},
        {R"({"operation":"upgrade","all":true,"file":"/nonexistent/TALVO_JX.tar.bz2"})", "is missing"},
        {R"({"operation":"upgrade","all":true,"file":")" + wrong_model + R"("})",
         "the file for TALVO_JX is named TALVO_JX.tar.bz2, not TALVO_HX.tar.bz2"},
        {R"({"operation":"explode","all":true})", "unknown operation"},
        {R"({"operation":"reboot"})", "exactly one target"},
        {R"({"operation":"reboot","all":true,"waves":"10%,5%"})", "grow"},
        {R"({"operation":"reboot","all":true,"stop_percent":150})", "must be a whole number from 0 to 99"},
        {R"({"operation":"reboot","all":true,"cron":"0 2 30 2 *"})", "never matches"},
        {"[1,2]", "JSON object"},
    };
    for (const Case &c : cases) {
        HttpResult result = Api("POST", "/api/v1/jobs", c.body);
        EXPECT_EQ(result.status, 400) << c.body << ": " << result.body;
        EXPECT_TRUE(Contains(result.body, c.message)) << c.body << ": " << result.body;
    }
    EXPECT_EQ(Api("GET", "/api/v1/jobs").body, "[]\n");
}

#ifdef TALVOCTL_PROGRAM
// Built only when the talvoctl program is given. The fresh service numbers its first job 1. The
// group holds A and B, so C never appears. The command-line tool exits 1 for a second cancel and 2
// for a malformed job, which is treated as a wrong command line.
TEST_F(JobsTest, TalvoctlCreatesListsShowsAndChangesJobs) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2), c = AddReceiver(3);
    StartWith({a, b, c});
    Group("会议室", {a, b});
    SetClock(Local(0, 1, 0));
    std::map<std::string, std::string> login{{"TALVOCTL_USER", "admin"}, {"TALVOCTL_PASSWORD", "pelun"}};
    RunResult created = RunProgram({TALVOCTL_PROGRAM, "jobs", "create", "reboot", "--group", "会议室", "--cron",
                                    "0 2 * * *", "--window", "02:00-04:00", "--waves", "1,10%,100%", "--stop-after",
                                    "2"},
                                   login);
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_TRUE(Contains(created.err + created.out, "job 1 created: scheduled")) << created.err << created.out;
    RunResult listed = RunProgram({TALVOCTL_PROGRAM, "jobs", "list"}, login);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(Contains(listed.out, "2030-03-10 02:00:00")) << listed.out;

    SetClock(Local(0, 2, 0));
    ASSERT_TRUE(WaitOutcome(1, b.mac, "verified")) << ServiceLog();
    ASSERT_TRUE(WaitState(1, "scheduled"));
    RunResult shown = RunProgram({TALVOCTL_PROGRAM, "jobs", "show", "1"}, login);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(Contains(shown.out, a.mac) && Contains(shown.out, b.mac) && !Contains(shown.out, c.mac)) << shown.out;
    EXPECT_TRUE(Contains(shown.err + shown.out, "run 1: 2 verified; next run 2030-03-11 02:00:00"))
        << shown.err << shown.out;

    // Paused, the job lets its next day's 02:00 pass without a run. Resumed with the clock already
    // past that time, it starts run 2 at once.
    EXPECT_EQ(RunProgram({TALVOCTL_PROGRAM, "jobs", "pause", "1"}, login).status, 0);
    SetClock(Local(1, 2, 0));
    Idle();
    EXPECT_EQ(Number(Job(1).get(), "run"), 1) << "a paused job begins no run";
    EXPECT_EQ(RunProgram({TALVOCTL_PROGRAM, "jobs", "resume", "1"}, login).status, 0);
    ASSERT_TRUE(Eventually([&] { return Number(Job(1).get(), "run") == 2; }));
    ASSERT_TRUE(WaitState(1, "scheduled"));
    EXPECT_EQ(RunProgram({TALVOCTL_PROGRAM, "jobs", "cancel", "1"}, login).status, 0);
    RunResult again = RunProgram({TALVOCTL_PROGRAM, "jobs", "cancel", "1"}, login);
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "is cancelled already")) << again.err;

    RunResult bad = RunProgram({TALVOCTL_PROGRAM, "jobs", "create", "reboot", "--all", "--cron", "0 2 * *"}, login);
    EXPECT_EQ(bad.status, 2) << "a malformed job is a wrong command line";
    EXPECT_TRUE(Contains(bad.err, "five fields")) << bad.err;

    // The audit trail names who created and changed the job, and its runs.
    std::vector<std::string> actions;
    // Audit events of kind action whose operator is admin. Every step of the job's life must
    // appear among them at least once.
    for (const JsonPtr &event : EventsOf("", "action")) {
        if (Text(event.get(), "operator") == "admin") actions.push_back(Text(event.get(), "action"));
    }
    for (const char *action : {"job.create", "job.start", "job.run", "job.pause", "job.resume", "job.cancel"}) {
        EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
    }
    // The metrics count the run's two verified devices under job 1 and show the job as cancelled.
    HttpResult metrics = Api("GET", "/metrics");
    EXPECT_TRUE(Contains(metrics.body, "talvo_job_devices{job=\"1\",operation=\"reboot\",outcome=\"verified\"} 2"))
        << metrics.body;
    EXPECT_TRUE(Contains(metrics.body, "talvo_jobs{state=\"cancelled\"} 1")) << metrics.body;
}
#endif

} // namespace
} // namespace talvod_test
