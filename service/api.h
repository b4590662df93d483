// The HTTP JSON API under /api/v1/ and /metrics. Every request is
// authenticated first (401), then routed (404, 405), then its right checked
// (403: changes need an administrator), then its query and body read (400),
// then served. Reads of the live fleet are answered on the loop; library
// calls that may block and history reads run on the workers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "auth.h"
#include "http_server.h"
#include "metrics.h"

struct cJSON;

namespace talvod {

class Audit;
class Clock;
class FleetWatcher;
class JobRunner;
class Workers;

// What the handlers work with.
struct ApiServices {
    FleetWatcher &watcher;
    Workers &workers;
    const Clock &clock;
    Audit &audit;
    JobRunner &jobs;
    std::string history_path;               // for read connections
    std::function<void()> rescan;           // re-read the registry after a change
    std::function<ServiceFigures()> figures;
};

// One request on its way through a handler.
struct ApiCall {
    const HttpRequest &request;
    Operator op;
    std::vector<std::string> params; // decoded path segments of the route's {placeholders}
    Respond respond;
};

// What a job on a worker ends with: the answer, and the audit event and the
// registry re-read that follow a change (both on the loop thread).
struct ApiOutcome {
    HttpResponse response;
    bool audited = false;
    std::string action;
    std::vector<std::string> devices;
    std::string detail;
    std::string result = "ok";
    bool rescan = false;
};

class Api {
public:
    explicit Api(ApiServices services);

    // The API listener's handler.
    void Handle(const HttpRequest &request, Respond respond);
    // The metrics listener's handler: /metrics without authentication.
    void HandleMetricsOnly(const HttpRequest &request, Respond respond);

    std::uint64_t Requests() const { return requests_; }

private:
    ApiServices services_;
    std::uint64_t requests_ = 0;
};

// ---- helpers for the handlers (api_json.cpp) ----

// A JSON answer; `document` is released.
HttpResponse JsonResponse(int status, cJSON *document);
// {"error": message} with the status.
HttpResponse ErrorResponse(int status, const std::string &message);
// The same for a library refusal: {"error": message, "code": "ZR_QM_ERR_..."}.
HttpResponse LibraryErrorResponse(int status, int code, const std::string &message);
// Runs `job` on a worker; its outcome is recorded and answered on the loop.
void Offload(ApiServices &services, ApiCall &call, std::function<ApiOutcome()> job);

} // namespace talvod
