// A real Prometheus scrapes talvod in the test network: the metrics listener
// without a login and the API's /metrics with one, and its query API returns
// talvo_device_up for every simulated receiver.
#include <signal.h>

#include "eventually.h"
#include "service_fixture.h"

namespace talvod_test {
namespace {

// Runs a real Prometheus binary against talvod and simulated receivers, then reads the results
// back through Prometheus's HTTP query API on this address. StartPrometheus writes a config with
// two jobs scraped every second: the unauthenticated metrics listener and the API port with basic
// auth. Query percent-encodes a PromQL expression and returns only the result array, or null. The
// test polls that array with Eventually until every receiver has a series. The destructor stops
// Prometheus only if it was started.
constexpr const char *kPrometheus = "127.0.0.1:9090";

class PrometheusTest : public ServiceTest {
protected:
    ~PrometheusTest() override {
        if (prometheus_) {
            // SIGTERM is followed by Wait so that Prometheus has exited before the fixture goes
            // away.
            prometheus_->Signal(SIGTERM);
            prometheus_->Wait();
        }
    }

    void StartPrometheus() {
        // The one-second scrape and evaluation intervals keep the polling in the test short.
        folder_.Write("prometheus.yml", std::string(R"(global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: talvod
    static_configs:
      - targets: [')") + kMetricsListen + R"(']
  - job_name: talvod-api
    basic_auth:
      username: admin
      password: pelun
    static_configs:
      - targets: ['127.0.0.1:8740']
)");
        // The working directory is folder_, so the relative config and storage paths resolve
        // there, and the log is printed if scraping never succeeds.
        prometheus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/prometheus", "--config.file=prometheus.yml",
                                     "--storage.tsdb.path=prometheus-data", "--web.listen-address=" +
                                     std::string(kPrometheus)},
            folder_.Path().string(), folder_.File("prometheus.log"));
    }

    // The result vector of an instant query, or null while there is none.
    JsonPtr Query(const std::string &query) {
        // Every byte except letters, digits and underscores is sent as %XX; for example { becomes
        // %7B, " becomes %22 and a space becomes %20.
        std::string escaped;
        for (char c : query) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                escaped += c;
            } else {
                // Four bytes hold the percent sign, two hex digits and the terminating NUL.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
                escaped += hex;
            }
        }
        HttpResult answer = Http("GET", std::string("http://") + kPrometheus + "/api/v1/query?query=" + escaped, "", "");
        // A null result makes the Eventually predicates treat this attempt as empty and try again.
        if (answer.status != 200) return JsonPtr(nullptr, cJSON_Delete);
        JsonPtr document(cJSON_Parse(answer.body.c_str()), cJSON_Delete);
        cJSON *data = cJSON_GetObjectItemCaseSensitive(document.get(), "data");
        // The result is detached so it outlives the parsed document, which is deleted when this
        // function returns. A missing data or result field gives null.
        cJSON *result = cJSON_DetachItemFromObjectCaseSensitive(data, "result");
        return JsonPtr(result, cJSON_Delete);
    }

    std::unique_ptr<ChildProcess> prometheus_;
};

TEST_F(PrometheusTest, ScrapesEveryReceiversUpState) {
    std::vector<talvo_sim::ReceiverConfig> receivers;
    // Receivers 1 to 5, with only receiver 3 sharing. Receiver 6 keeps the default state and is
    // then taken offline, so its up value must be 0.
    for (int i = 1; i <= 5; ++i) receivers.push_back(AddReceiver(i, i == 3 ? "share" : "idle"));
    receivers.push_back(AddReceiver(6));
    Manage(receivers);
    fleet_.TakeOffline(receivers.back().mac);
    StartService({"--metrics-listen", kMetricsListen});
    StartPrometheus();

    std::map<std::string, std::string> up;
    bool scraped = korvel::testing::Eventually(
        [&] {
            JsonPtr result = Query("talvo_device_up{job=\"talvod\"}");
            // The map is rebuilt on each attempt so no series is left over from an earlier query.
            up.clear();
            for (const cJSON *series : Items(result.get())) {
                const cJSON *metric = cJSON_GetObjectItemCaseSensitive(series, "metric");
                // An instant-query value is a pair of timestamp and sample, and the sample at
                // index 1 is a string.
                const cJSON *value = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(series, "value"), 1);
                up[Text(metric, "mac")] = cJSON_IsString(value) ? value->valuestring : "";
            }
            // Done once all six MACs have a series and receiver 1 reads "1".
            return up.size() == receivers.size() && up[receivers[0].mac] == "1";
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(scraped) << "Prometheus saw " << up.size() << " receivers\n" << folder_.Read("prometheus.log");
    for (const auto &r : receivers) EXPECT_EQ(up[r.mac], r.mac == receivers.back().mac ? "0" : "1") << r.mac;

    // The "== 1" comparison keeps only series whose value is 1, so only receiver 3, at index 2,
    // should remain.
    JsonPtr casting = Query("talvo_device_state{state=\"casting\",job=\"talvod\"} == 1");
    ASSERT_EQ(Items(casting.get()).size(), 1u);
    EXPECT_EQ(Text(cJSON_GetObjectItemCaseSensitive(Items(casting.get())[0], "metric"), "mac"), receivers[2].mac);
    bool api_scraped = korvel::testing::Eventually([&] {
        // Prometheus's own up series for the API job is 1 only when its scrape with basic auth
        // succeeded.
        JsonPtr result = Query("up{job=\"talvod-api\"}");
        std::vector<const cJSON *> series = Items(result.get());
        if (series.size() != 1) return false;
        const cJSON *value = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(series[0], "value"), 1);
        return cJSON_IsString(value) && std::string(value->valuestring) == "1";
    });
    EXPECT_TRUE(api_scraped) << "the API's /metrics with a login";
}

} // namespace
} // namespace talvod_test
