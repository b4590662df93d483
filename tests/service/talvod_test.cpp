// talvod end to end: the service over simulated receivers, its history, its
// API's answers and refusals, its stores and its lock, and talvoctl's view of it.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "eventually.h"
#include "service_fixture.h"

namespace talvod_test {
namespace {

using korvel::testing::Eventually;
using talvo_sim::ReceiverConfig;


bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Formats milliseconds as seconds with three decimals, for example 1500 gives "1.500", the form
// these tests pass as from= and to=.
std::string Seconds(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms / 1000.0);
    return text;
}

class TalvodTest : public ServiceTest {
protected:
    // The refresh period as a duration, used for sleeps and tolerances.
    const std::chrono::milliseconds kRefresh{kRefreshMs};
};

TEST_F(TalvodTest, OfflineAndBackMakeOneEventEachAndABlipNone) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2), c = AddReceiver(3, "standby");
    Manage({a, b, c});
    StartService();
    // Waiting for reachable first makes sure each device's first online event exists before the
    // outages.
    ASSERT_TRUE(WaitReachable(a.mac, true) && WaitReachable(c.mac, true)) << ServiceLog();

    fleet_.TakeOffline(a.mac);
    fleet_.TakeOffline(c.mac);
    ASSERT_TRUE(WaitReachable(a.mac, false) && WaitReachable(c.mac, false)) << ServiceLog();
    fleet_.BringBack(a.mac);
    fleet_.BringBack(c.mac);
    // B drops for less than a refresh period: the library's debounce hides it.
    fleet_.TakeOffline(b.mac);
    // 125 ms, half the 250 ms period.
    std::this_thread::sleep_for(kRefresh / 2);
    fleet_.BringBack(b.mac);
    ASSERT_TRUE(WaitReachable(a.mac, true) && WaitReachable(c.mac, true)) << ServiceLog();
    // Six periods, 1.5 s, let the last rounds finish before the events are counted.
    std::this_thread::sleep_for(kRefresh * 6);

    for (const ReceiverConfig &r : {a, c}) {
        std::vector<JsonPtr> offline = EventsOf(r.mac, "offline"), online = EventsOf(r.mac, "online");
        EXPECT_EQ(offline.size(), 1u) << r.mac;
        // The ASSERT keeps online[1] from being read when there are fewer events.
        ASSERT_EQ(online.size(), 2u) << r.mac << ": its first refresh, and its return";
        EXPECT_LT(Number(offline[0].get(), "time_ms"), Number(online[1].get(), "time_ms"));
    }
    // C started in standby, and its offline event keeps that state as old.
    EXPECT_EQ(Text(EventsOf(c.mac, "offline")[0].get(), "old"), "standby");
    EXPECT_TRUE(EventsOf(b.mac, "offline").empty()) << "no event for a blip";
    EXPECT_EQ(EventsOf(b.mac, "online").size(), 1u);
    EXPECT_EQ(StopService(), 0) << ServiceLog();
}

TEST_F(TalvodTest, AvailabilityOfAReceiverDownForAKnownShareAsJsonAndCsv) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2);
    Manage({a, b});
    StartService();
    ASSERT_TRUE(WaitReachable(a.mac, true) && WaitReachable(b.mac, true)) << ServiceLog();
    // The timeline runs about 2 s up, 3 s down and 2 s up, so the window is about 7 s and the
    // outage about 3 s.
    std::int64_t from = NowMs();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::int64_t down = NowMs();
    fleet_.TakeOffline(a.mac);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::int64_t up = NowMs();
    fleet_.BringBack(a.mac);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::int64_t to = NowMs();
    std::this_thread::sleep_for(kRefresh * 3); // the last rounds of the window are written

    JsonPtr report = Get("/api/v1/availability?from=" + Seconds(from) + "&to=" + Seconds(to));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Text(report.get(), "scope"), "fleet");
    const cJSON *row_a = nullptr;
    for (const cJSON *row : Items(cJSON_GetObjectItemCaseSensitive(report.get(), "devices"))) {
        if (Text(row, "mac") == a.mac) row_a = row;
    }
    ASSERT_NE(row_a, nullptr);
    // Each measure may be off by one refresh period, 0.25 s. For the percentage that is 100 * 0.25
    // / 7, about 3.6 points around the expected 100 * 4 / 7, about 57.1 %.
    double window = (to - from) / 1000.0, outage = (up - down) / 1000.0, period = kRefresh.count() / 1000.0;
    EXPECT_NEAR(Number(row_a, "unreachable_seconds"), outage, period) << "within one refresh period";
    EXPECT_NEAR(Number(row_a, "reachable_seconds"), window - outage, period);
    EXPECT_NEAR(Number(row_a, "availability_percent"), 100 * (window - outage) / window, 100 * period / window);
    EXPECT_EQ(Number(row_a, "outages"), 1);
    EXPECT_NEAR(Number(row_a, "longest_outage_seconds"), outage, period);
    const cJSON *total = cJSON_GetObjectItemCaseSensitive(report.get(), "total");
    EXPECT_NEAR(Number(total, "unreachable_seconds"), outage, period) << "B was up all along";

    // The same window as CSV; Python's csv module then checks that it parses with the named
    // columns.
    HttpResult csv = Api("GET", "/api/v1/availability?format=csv&from=" + Seconds(from) + "&to=" + Seconds(to));
    ASSERT_EQ(csv.status, 200) << csv.body;
    EXPECT_EQ(csv.content_type, "text/csv; charset=utf-8");
    folder_.Write("availability.csv", csv.body);
    // The script prints one line per row with the MAC, unreachable seconds and availability
    // percent, read back below with operator >>.
    RunResult parsed = RunProgram(
        {"/usr/bin/python3", "-c",
         "import csv, sys\n"
         "rows = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
         "for r in rows: print(r['mac'], float(r['unreachable_seconds']), float(r['availability_percent']))\n",
         folder_.File("availability.csv")});
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    std::istringstream lines(parsed.out);
    std::string mac;
    double unreachable = -1, percent = -1;
    int rows = 0;
    while (lines >> mac >> unreachable >> percent) {
        ++rows;
        // A's row must match the outage; every other row must be B's and read exactly 100 %.
        if (mac == a.mac) {
            EXPECT_NEAR(unreachable, outage, period);
        } else {
            EXPECT_EQ(mac, b.mac);
            EXPECT_DOUBLE_EQ(percent, 100.0);
        }
    }
    // Exactly one row for each managed receiver.
    EXPECT_EQ(rows, 2) << parsed.out;
}

TEST_F(TalvodTest, ARebootIsCountedAndTheCountOutlivesARestart) {
    ReceiverConfig a = AddReceiver(1, "idle", 5000);
    Manage({a});
    StartService();
    ASSERT_TRUE(WaitReachable(a.mac, true));
    // A restart as the library sees it: gone for a while, back with a lower run time.
    std::this_thread::sleep_for(kRefresh * 3);
    fleet_.TakeOffline(a.mac);
    ASSERT_TRUE(WaitReachable(a.mac, false)) << ServiceLog();
    // Set while A is offline, so it comes back with a run time of 3, far below 5000.
    fleet_.SetRunTime(a.mac, 3);
    fleet_.BringBack(a.mac);
    ASSERT_TRUE(Eventually([&] { return EventsOf(a.mac, "reboot").size() == 1; })) << ServiceLog();
    // The reboot event's new field and the device's reboots counter both read 1.
    EXPECT_EQ(Text(EventsOf(a.mac, "reboot")[0].get(), "new"), "1");
    EXPECT_EQ(Number(Get("/api/v1/devices/" + a.mac).get(), "reboots"), 1);

    // A clean stop and a fresh start on the same folder, so the count has to come from the stored
    // history.
    ASSERT_EQ(StopService(), 0);
    StartService();
    EXPECT_EQ(Number(Get("/api/v1/devices/" + a.mac).get(), "reboots"), 1) << "the history keeps the count";
    HttpResult metrics = Api("GET", "/metrics");
    // The exposition line must match exactly, including the label, the value 1 and the newline.
    EXPECT_TRUE(Contains(metrics.body, "talvo_device_reboots_total{mac=\"" + a.mac + "\"} 1\n")) << metrics.body;
}

TEST_F(TalvodTest, RefusalsAndRights) {
    ReceiverConfig a = AddReceiver(1);
    Manage({a});
    // A viewer account of type 2 with its own password; AddAccount keeps admin beside it.
    AddAccount("viewer", "look", 2);
    StartService();

    // An empty user sends no Authorization header, and the 401 must offer Basic in
    // WWW-Authenticate.
    HttpResult anonymous = Api("GET", "/api/v1/devices", "", "");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_TRUE(Contains(anonymous.www_authenticate, "Basic")) << anonymous.www_authenticate;
    EXPECT_EQ(Api("GET", "/api/v1/devices", "", "admin", "wrong").status, 401);
    EXPECT_EQ(Api("GET", "/api/v1/devices", "", "nobody", "pelun").status, 401);
    EXPECT_EQ(Api("GET", "/metrics", "", "").status, 401) << "the API's /metrics needs a login too";

    struct Case {
        const char *method;
        std::string path;
        std::string body;
        long status;
    };
    // A MAC in the same numbered form that no receiver in this test has.
    const std::string unknown = "02:54:56:00:70:99";
    const Case viewer[] = {
        {"GET", "/api/v1/devices", "", 200},
        {"GET", "/api/v1/events", "", 200},
        {"GET", "/api/v1/availability", "", 200},
        {"GET", "/api/v1/groups", "", 200},
        {"GET", "/metrics", "", 200},
        {"POST", "/api/v1/groups", R"({"name":"x"})", 403},
        {"PATCH", "/api/v1/devices/" + a.mac, R"({"alias":"x"})", 403},
        {"DELETE", "/api/v1/devices/" + a.mac, "", 403},
        {"POST", "/api/v1/search", "", 403},
        {"POST", "/api/v1/devices", R"({"address":"127.0.70.1"})", 403},
    };
    // The viewer may read everything, the API's /metrics included, while every change, search or
    // add is refused with 403.
    for (const Case &c : viewer) {
        HttpResult result = Api(c.method, c.path, c.body, "viewer", "look");
        EXPECT_EQ(result.status, c.status) << c.method << " " << c.path << ": " << result.body;
    }
    // Unknown devices, groups and routes give 404. Bad MACs, times, limits, query keys, JSON,
    // field types, groups, long aliases and addresses give 400, unsupported methods give 405, and
    // a 100 KiB body gives 413.
    const Case admin[] = {
        {"GET", "/api/v1/devices/" + unknown, "", 404},
        {"GET", "/api/v1/devices/" + unknown + "/events", "", 404},
        {"GET", "/api/v1/availability?mac=" + unknown, "", 404},
        {"GET", "/api/v1/availability?group=nogroup", "", 404},
        {"DELETE", "/api/v1/devices/" + unknown, "", 404},
        {"DELETE", "/api/v1/groups/nogroup", "", 404},
        {"GET", "/api/v1/nothing", "", 404},
        {"GET", "/api/v1/devices/not-a-mac", "", 400},
        {"GET", "/api/v1/events?since=yesterday", "", 400},
        {"GET", "/api/v1/events?limit=0", "", 400},
        {"GET", "/api/v1/events?color=red", "", 400},
        {"GET", "/api/v1/availability?from=now&to=-1h", "", 400},
        {"GET", "/api/v1/devices?x=1", "", 400},
        {"PATCH", "/api/v1/devices/" + a.mac, "{not json", 400},
        {"PATCH", "/api/v1/devices/" + a.mac, R"({"alias":5})", 400},
        {"PATCH", "/api/v1/devices/" + a.mac, R"({"group":"nogroup"})", 400},
        {"PATCH", "/api/v1/devices/" + a.mac, R"({"alias":")" + std::string(200, 'x') + "\"}", 400},
        {"POST", "/api/v1/devices", R"({"macs":["x"]})", 400},
        {"POST", "/api/v1/devices", R"({"macs":[], "address":"1.2.3.4"})", 400},
        {"POST", "/api/v1/devices", R"({"address":"not an address"})", 400},
        {"PUT", "/api/v1/devices", "", 405},
        {"DELETE", "/api/v1/events", "", 405},
        {"POST", "/api/v1/groups", "{\"name\":\"" + std::string(100 * 1024, 'x') + "\"}", 413},
    };
    for (const Case &c : admin) {
        HttpResult result = Api(c.method, c.path, c.body);
        // Paths are cut to 80 characters so the long cases keep failure messages short.
        EXPECT_EQ(result.status, c.status) << c.method << " " << c.path.substr(0, 80) << ": " << result.body;
        // Every refusal but 413 must carry a JSON body with a non-empty error text.
        if (result.status >= 400 && result.status != 413) { // evhttp refuses a body too large itself
            JsonPtr error(cJSON_Parse(result.body.c_str()), cJSON_Delete);
            EXPECT_FALSE(Text(error.get(), "error").empty()) << c.path.substr(0, 80) << ": " << result.body;
        }
    }
    EXPECT_EQ(Api("GET", "/api/v1/devices").status, 200) << "the service goes on after all that";
}

// Without Manage the store starts with no devices, and every operator action below is checked
// afterwards in the audit events.
TEST_F(TalvodTest, OperatorActionsGoThroughTheLibraryIntoTheStoresAndTheAudit) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2), c = AddReceiver(3);
    StartService();

    HttpResult search = Api("POST", "/api/v1/search");
    ASSERT_EQ(search.status, 200) << search.body;
    JsonPtr found = ParseJson(search.body);
    EXPECT_EQ(Items(found.get()).size(), 3u) << search.body;
    // Adopting two MACs from the search answers 200 with added 2. Adding by address answers 201
    // with the MAC found there, and the same address again answers 409.
    HttpResult adopt = Api("POST", "/api/v1/devices", R"({"macs":[")" + a.mac + R"(", ")" + b.mac + R"("]})");
    ASSERT_EQ(adopt.status, 200) << adopt.body;
    EXPECT_EQ(Number(ParseJson(adopt.body).get(), "added"), 2);
    HttpResult added = Api("POST", "/api/v1/devices", R"({"address":")" + c.address + R"("})");
    ASSERT_EQ(added.status, 201) << added.body;
    EXPECT_EQ(Text(ParseJson(added.body).get(), "mac"), c.mac);
    EXPECT_EQ(Api("POST", "/api/v1/devices", R"({"address":")" + c.address + R"("})").status, 409);
    EXPECT_EQ(Items(Get("/api/v1/devices").get()).size(), 3u) << "listed at once";

    // A group with a non-ASCII name; creating it twice answers 409.
    EXPECT_EQ(Api("POST", "/api/v1/groups", R"({"name":"会议室"})").status, 201);
    EXPECT_EQ(Api("POST", "/api/v1/groups", R"({"name":"会议室"})").status, 409);
    // The alias carries escaped quotes that must come back unchanged.
    HttpResult moved = Api("PATCH", "/api/v1/devices/" + a.mac, R"({"group":"会议室","alias":"Room \"1\""})");
    ASSERT_EQ(moved.status, 200) << moved.body;
    JsonPtr device = Get("/api/v1/devices/" + a.mac);
    EXPECT_EQ(Text(device.get(), "group"), "会议室");
    EXPECT_EQ(Text(device.get(), "alias"), "Room \"1\"");
    EXPECT_TRUE(Contains(folder_.Read("GroupsInfo.ini"), "\xBB\xE1\xD2\xE9\xCA\xD2")) << "code page 936 in the store";
    EXPECT_TRUE(Contains(folder_.Read("DevsInfo.ini"), "\xBB\xE1\xD2\xE9\xCA\xD2"));
    // The path names the group in percent-encoded bytes, and the rename must show up on device A.
    EXPECT_EQ(Api("PATCH", "/api/v1/groups/%E4%BC%9A%E8%AE%AE%E5%AE%A4", R"({"name":"培训室"})").status, 200);
    EXPECT_EQ(Text(Get("/api/v1/devices/" + a.mac).get(), "group"), "培训室");
    JsonPtr groups = Get("/api/v1/groups");
    bool listed = false;
    // Only A was placed in the group, so its device count must be 1.
    for (const cJSON *group : Items(groups.get())) {
        if (Text(group, "name") == "培训室") listed = Number(group, "devices") == 1;
    }
    EXPECT_TRUE(listed) << cJSON_PrintUnformatted(groups.get());
    EXPECT_EQ(Api("DELETE", "/api/v1/devices/" + b.mac).status, 200);
    // Removal takes B out of the device store file at once.
    EXPECT_FALSE(Contains(folder_.Read("DevsInfo.ini"), b.mac));

    ASSERT_TRUE(Eventually([&] { return EventsOf(b.mac, "removed").size() == 1; }));
    std::vector<std::string> actions;
    // The fleet's action events must all come from admin and follow the order of the requests
    // above, each with ok or the library's error name, such as ZR_QM_ERR_DEV_EXISTS for the
    // repeated address and ZR_QM_ERR_GROUP for the repeated group.
    for (const JsonPtr &event : EventsOf("", "action")) {
        EXPECT_EQ(Text(event.get(), "operator"), "admin");
        actions.push_back(Text(event.get(), "action") + " " + Text(event.get(), "result"));
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"search ok", "adopt ok", "add ok", "add ZR_QM_ERR_DEV_EXISTS",
                                                 "group.add ok", "group.add ZR_QM_ERR_GROUP", "device.update ok",
                                                 "group.rename ok", "remove ok"}));
    std::vector<JsonPtr> on_b = EventsOf(b.mac, "action");
    ASSERT_EQ(on_b.size(), 2u) << "its adoption and its removal";
    EXPECT_EQ(Text(on_b[1].get(), "action"), "remove");
    EXPECT_EQ(EventsOf(a.mac, "added").size(), 1u);
}

TEST_F(TalvodTest, AKilledServiceLosesNoCommittedEventAndTheNextStartGoesOn) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2);
    Manage({a, b});
    StartService();
    ASSERT_TRUE(WaitReachable(a.mac, true));
    fleet_.TakeOffline(a.mac);
    // Waiting for the offline event makes sure it was committed before the kill.
    ASSERT_TRUE(Eventually([&] { return EventsOf(a.mac, "offline").size() == 1; }));
    JsonPtr before = Get("/api/v1/events?limit=10000");
    // SIGKILL gives talvod no chance to flush or clean up.
    KillService();

    StartService();
    JsonPtr after = Get("/api/v1/events?limit=10000");
    std::vector<const cJSON *> old_events = Items(before.get()), new_events = Items(after.get());
    // The new history may only have grown; every earlier event must be there at the same index,
    // compared case-sensitively by cJSON_Compare.
    ASSERT_GE(new_events.size(), old_events.size());
    for (std::size_t i = 0; i < old_events.size(); ++i) {
        EXPECT_TRUE(cJSON_Compare(old_events[i], new_events[i], 1)) << "event " << i << " as it was";
    }
    EXPECT_TRUE(EventsOf(a.mac, "offline").size() == 1) << "A is offline as before: no second event";
    fleet_.BringBack(a.mac);
    // Coming back gives A its second online event, after the restart.
    ASSERT_TRUE(Eventually([&] { return EventsOf(a.mac, "online").size() == 2; })) << ServiceLog();
    EXPECT_TRUE(Contains(ServiceLog(), "watching 2 devices"));
}

TEST_F(TalvodTest, ADamagedHistoryIsMovedAsideAndTheFleetStillWatched) {
    ReceiverConfig a = AddReceiver(1);
    Manage({a});
    // Text that is no SQLite database stands where the history file would be.
    folder_.Write("history.sqlite", "no database: a file that something else wrote here\n");
    StartService();
    bool aside = false;
    for (const auto &entry : std::filesystem::directory_iterator(folder_.Path())) {
        // rfind with position 0 tests whether the file name starts with the prefix.
        aside |= entry.path().filename().string().rfind("history.sqlite.bad-", 0) == 0;
    }
    EXPECT_TRUE(aside);
    EXPECT_TRUE(Contains(ServiceLog(), "moved aside")) << ServiceLog();
    ASSERT_TRUE(WaitReachable(a.mac, true));
    // The fresh history starts over with only A's first online event.
    EXPECT_EQ(EventsOf(a.mac, "online").size(), 1u);
}

TEST_F(TalvodTest, OneOwnerPerStoreFolder) {
    ReceiverConfig a = AddReceiver(1);
    Manage({a});
    StartService();
    // A second talvod on the same folder but another port must exit with 1 and name the owner and
    // its API address.
    ChildProcess second({TALVOD_PROGRAM, "--data", folder_.Path().string(), "--listen", "127.0.0.1:8741"},
                        folder_.Path().string(), folder_.File("second.log"));
    EXPECT_EQ(second.Wait(), 1);
    std::string said = folder_.Read("second.log");
    EXPECT_TRUE(Contains(said, "owns the store files in " + folder_.Path().string())) << said;
    EXPECT_TRUE(Contains(said, "http://127.0.0.1:8740")) << said;

    std::map<std::string, std::string> login{{"TALVOCTL_USER", "admin"}, {"TALVOCTL_PASSWORD", "pelun"}};
    // While the service owns the folder, talvoctl is refused with owned_by_service and pointed at
    // the service.
    RunResult refused = RunProgram({TALVOCTL_PROGRAM, "list"}, login);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "owned_by_service")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "reach it at http://127.0.0.1:8740")) << refused.err;

    EXPECT_EQ(StopService(), 0);
    // A clean stop removes the lock, after which talvoctl can list the store itself.
    EXPECT_FALSE(std::filesystem::exists(folder_.File("talvod.lock")));
    EXPECT_TRUE(Contains(ServiceLog(), "stopped"));
    RunResult after = RunProgram({TALVOCTL_PROGRAM, "--json", "list"}, login);
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_TRUE(Contains(after.out, a.mac));
}

TEST_F(TalvodTest, TalvoctlShowsTheServicesEventsAndAvailability) {
    ReceiverConfig a = AddReceiver(1), b = AddReceiver(2);
    Manage({a, b});
    StartService({"--metrics-listen", kMetricsListen});
    ASSERT_TRUE(WaitReachable(a.mac, true));
    fleet_.TakeOffline(a.mac);
    ASSERT_TRUE(WaitReachable(a.mac, false));

    // In the service's folder talvoctl finds the service by its lock file.
    std::map<std::string, std::string> login{{"TALVOCTL_USER", "admin"}, {"TALVOCTL_PASSWORD", "pelun"}};
    RunResult table = RunProgram({TALVOCTL_PROGRAM, "events", a.mac}, login);
    ASSERT_EQ(table.status, 0) << table.err;
    // rfind with position 0 checks that the table starts with its TIME header.
    EXPECT_EQ(table.out.rfind("TIME", 0), 0u) << table.out;
    EXPECT_TRUE(Contains(table.out, "offline")) << table.out;
    RunResult json = RunProgram({TALVOCTL_PROGRAM, "--json", "events", "--since=-1h"}, login);
    ASSERT_EQ(json.status, 0) << json.err;
    // At least three events: both first onlines and A's offline.
    EXPECT_GE(Items(ParseJson(json.out).get()).size(), 3u) << json.out;

    RunResult availability = RunProgram({TALVOCTL_PROGRAM, "availability", "--from=-1h"}, login);
    ASSERT_EQ(availability.status, 0) << availability.err;
    EXPECT_TRUE(Contains(availability.out, "AVAILABILITY")) << availability.out;
    // B stayed up, so some row reads 100.000 %.
    EXPECT_TRUE(Contains(availability.out, "100.000 %")) << "B " << availability.out;
    RunResult csv = RunProgram({TALVOCTL_PROGRAM, "availability", a.mac, "--csv"}, login);
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("mac,alias,group,reachable_seconds", 0), 0u) << csv.out;

    RunResult wrong = RunProgram({TALVOCTL_PROGRAM, "events", "--since", "soon"}, login);
    // Exit 2 marks a bad command line and 1 a failure while running, as the next cases show.
    EXPECT_EQ(wrong.status, 2) << "a bad time is a wrong command line";
    EXPECT_TRUE(Contains(wrong.err, "is no time")) << wrong.err;
    // Port 1 on loopback has to produce the service_unreachable error.
    RunResult elsewhere = RunProgram({TALVOCTL_PROGRAM, "events", "--service", "http://127.0.0.1:1"}, login);
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_TRUE(Contains(elsewhere.err, "service_unreachable")) << elsewhere.err;
    RunResult denied = RunProgram({TALVOCTL_PROGRAM, "events"}, {{"TALVOCTL_USER", "admin"}, {"TALVOCTL_PASSWORD", "x"}});
    EXPECT_EQ(denied.status, 1);
    EXPECT_TRUE(Contains(denied.err, "unauthorized")) << denied.err;

    // /metrics: on the API with a login, on the metrics listener without one.
    HttpResult open = Http("GET", std::string("http://") + kMetricsListen + "/metrics", "", "");
    ASSERT_EQ(open.status, 200);
    EXPECT_EQ(Http("GET", std::string("http://") + kMetricsListen + "/api/v1/devices", "", "").status, 404)
        << "the metrics listener serves nothing else";
    EXPECT_TRUE(Contains(open.body, "talvo_device_up{mac=\"" + a.mac + "\"")) << open.body;
    folder_.Write("metrics.txt", open.body);
    // promtool validates the exposition format; RunProgram runs in the data folder, where
    // metrics.txt was written.
    RunResult check = RunProgram({"/bin/sh", "-c", "promtool check metrics < metrics.txt"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

} // namespace
} // namespace talvod_test
