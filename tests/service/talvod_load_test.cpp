// talvod under load: clients read, change and mistype at once while
// receivers come and go and the refresh rounds run. Every answer is one the
// API gives, the service stays responsive, and it stops cleanly (the
// sanitizer builds turn a race or a leak into a failed stop).
#include <signal.h>

#include <atomic>
#include <random>
#include <thread>

#include "eventually.h"
#include "service_fixture.h"

namespace talvod_test {
namespace {

class TalvodLoadTest : public ServiceTest {};

TEST_F(TalvodLoadTest, ClientsAtOnceWhileTheFleetChanges) {
    std::vector<talvo_sim::ReceiverConfig> receivers;
    for (int i = 1; i <= 12; ++i) receivers.push_back(AddReceiver(i));
    Manage(receivers);
    StartService({"--metrics-listen", kMetricsListen});

    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::string> unexpected;
    std::mutex unexpected_mutex;
    // Each client loops on its own seeded generator until stop, picking a random device and a
    // random request each time, and records any status outside that request's allowed list.
    auto client = [&](int seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        while (!stop) {
            const std::string &mac = receivers[random() % receivers.size()].mac;
            // The group is named per client, and its create, assign and delete requests come in
            // random order. A create may therefore meet an existing group (409), an assignment a
            // missing one (400), and a delete a missing one (404).
            std::string group = "g" + std::to_string(seed);
            struct Request {
                const char *method;
                std::string path, body;
                std::vector<long> allowed;
                std::string user = "admin";
            };
            const Request requests[] = {
                {"GET", "/api/v1/devices", "", {200}},
                {"GET", "/api/v1/devices/" + mac, "", {200}},
                {"GET", "/api/v1/devices/" + mac + "/events?since=-1h", "", {200}},
                {"GET", "/api/v1/events?limit=50", "", {200}},
                {"GET", "/api/v1/availability?from=-1h", "", {200}},
                {"GET", "/api/v1/availability?format=csv", "", {200}},
                {"GET", "/metrics", "", {200}},
                {"GET", "/api/v1/groups", "", {200}},
                {"POST", "/api/v1/groups", "{\"name\":\"" + group + "\"}", {201, 409}},
                {"PATCH", "/api/v1/devices/" + mac, "{\"group\":\"" + group + "\",\"alias\":\"a" + group + "\"}",
                 {200, 400}},
                {"DELETE", "/api/v1/groups/" + group, "", {200, 404}},
                {"GET", "/api/v1/events?since=garbage", "", {400}},
                {"GET", "/api/v1/devices", "", {401}, ""},
            };
            const Request &r = requests[random() % std::size(requests)];
            // The last request's empty user sends no login, so only 401 is allowed for it. A
            // request nobody answered is counted too, with status 0, which no list allows.
            HttpResult result = Api(r.method, r.path, r.body, r.user);
            ++answered;
            // The mutex guards unexpected only; answered is atomic.
            if (std::find(r.allowed.begin(), r.allowed.end(), result.status) == r.allowed.end()) {
                std::lock_guard<std::mutex> lock(unexpected_mutex);
                unexpected.push_back(std::string(r.method) + " " + r.path + " -> " + std::to_string(result.status) +
                                     " " + result.body);
            }
        }
    };
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i) clients.emplace_back(client, i + 1);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // For 8 s, every 300 ms, even steps take receiver i mod 12 offline and odd steps bring back
    // the one taken the step before, so at most one receiver is down at a time, for about 300 ms.
    // For example i = 4 takes the fifth receiver down and i = 5 brings it back.
    for (std::size_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const std::string &mac = receivers[i % receivers.size()].mac;
        if (i % 2 == 0) {
            fleet_.TakeOffline(mac);
        } else {
            fleet_.BringBack(receivers[(i - 1) % receivers.size()].mac);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    stop = true;
    // Joining before the checks ends all access to unexpected from the threads.
    for (std::thread &thread : clients) thread.join();
    EXPECT_GT(answered.load(), 50);
    // The streamed message is built only when the expectation fails, so unexpected[0] is read only
    // when there is an entry.
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " unexpected answers, the first: " << unexpected[0];
    // The separate metrics listener answers without a login.
    EXPECT_EQ(Http("GET", std::string("http://") + kMetricsListen + "/metrics", "", "").status, 200);
    EXPECT_EQ(StopService(), 0) << ServiceLog();
}

} // namespace
} // namespace talvod_test
