/*
 * Routes authenticated HTTP API requests to their handlers. Handle checks Basic credentials,
 * splits the path into segments and scans kRoutes, decoding "{}" segments into parameters. When a
 * route's path and method match, and the operator may change things if the route needs that, the
 * handler gets an ApiCall carrying the request, operator, parameters and respond. Requests that
 * reach no handler get 400, 405 or 404. HandleMetricsOnly serves only GET or HEAD /metrics.
 */
#include "api.h"

#include <cjson/cJSON.h>

#include <sstream>

#include "api_handlers.h"
#include "query/query_string.h"

namespace talvod {
namespace {

struct Route {
    const char *method;
    const char *pattern; // segments; "{}" takes any one
    bool change;         // needs an administrator
    ApiHandler handler;
};

// Handle scans these in order and dispatches the first route matching both path and method; routes
// that match only the path add their methods to the Allow list.
constexpr Route kRoutes[] = {
    {"GET", "/api/v1/devices", false, GetDevices},
    {"POST", "/api/v1/devices", true, PostDevices},
    {"GET", "/api/v1/devices/{}", false, GetDevice},
    {"PATCH", "/api/v1/devices/{}", true, PatchDevice},
    {"DELETE", "/api/v1/devices/{}", true, DeleteDevice},
    {"GET", "/api/v1/devices/{}/events", false, GetDeviceEvents},
    {"GET", "/api/v1/events", false, GetFleetEvents},
    {"GET", "/api/v1/availability", false, GetAvailability},
    {"POST", "/api/v1/search", true, PostSearch},
    {"GET", "/api/v1/groups", false, GetGroups},
    {"POST", "/api/v1/groups", true, PostGroup},
    {"PATCH", "/api/v1/groups/{}", true, PatchGroup},
    {"DELETE", "/api/v1/groups/{}", true, DeleteGroup},
    {"GET", "/api/v1/jobs", false, GetJobs},
    {"POST", "/api/v1/jobs", true, PostJob},
    {"GET", "/api/v1/jobs/{}", false, GetJob},
    {"POST", "/api/v1/jobs/{}/pause", true, PauseJob},
    {"POST", "/api/v1/jobs/{}/resume", true, ResumeJob},
    {"POST", "/api/v1/jobs/{}/cancel", true, CancelJob},
    {"GET", "/metrics", false, GetMetrics},
};

// Empty pieces are dropped, so "/api//v1/devices/" splits the same as "/api/v1/devices".
std::vector<std::string> Segments(const std::string &path) {
    std::vector<std::string> segments;
    std::istringstream parts(path);
    std::string segment;
    while (std::getline(parts, segment, '/')) {
        if (!segment.empty()) segments.push_back(segment);
    }
    return segments;
}

// The route's placeholders filled from `segments`, or false when it does
// not match. A placeholder that is no proper percent encoding sets `bad`.
bool Match(const Route &route, const std::vector<std::string> &segments, std::vector<std::string> &params,
           bool &bad) {
    std::vector<std::string> pattern = Segments(route.pattern);
    // Different segment counts never match, so "/api/v1/devices/{}" and
    // "/api/v1/devices/{}/events" do not overlap.
    if (pattern.size() != segments.size()) return false;
    std::vector<std::string> found;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "{}") {
            std::optional<std::string> decoded = PercentDecode(segments[i], false);
            if (!decoded) {
                // This route fails, and Handle answers 400 if no other route is dispatched.
                bad = true;
                return false;
            }
            found.push_back(*decoded);
        } else if (pattern[i] != segments[i]) {
            return false;
        }
    }
    // params is written only on a full match.
    params = std::move(found);
    return true;
}

HttpResponse Unauthorized() {
    HttpResponse response = ErrorResponse(401, "log in with HTTP Basic authentication: an operator account of the "
                                               "library and its password");
    // The challenge header tells HTTP clients to retry with Basic credentials.
    response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"talvod\", charset=\"UTF-8\"");
    return response;
}

} // namespace

Api::Api(ApiServices services) : services_(std::move(services)) {}

void Api::Handle(const HttpRequest &request, Respond respond) {
    // Counts every request, including those refused later.
    ++requests_;
    std::optional<BasicCredentials> credentials = ParseBasicAuthorization(request.authorization);
    std::optional<Operator> op = credentials ? CheckOperator(*credentials) : std::nullopt;
    // A missing or unparsable Authorization header and wrong credentials both get 401.
    if (!op) return respond(Unauthorized());

    std::vector<std::string> segments = Segments(request.path);
    std::string allowed;
    bool bad = false;
    for (const Route &route : kRoutes) {
        std::vector<std::string> params;
        if (!Match(route, segments, params, bad)) continue;
        // A path match with another method records this route's method. For PUT /api/v1/jobs/5
        // that gives "GET", so the answer is 405 with Allow: GET. HEAD is served by GET routes.
        if (request.method != route.method && !(request.method == "HEAD" && std::string(route.method) == "GET")) {
            allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
            continue;
        }
        // The administrator check comes after path and method, so an ordinary user gets 403 only
        // for an existing change route.
        if (route.change && !MayChange(*op)) {
            return respond(ErrorResponse(403, "operator " + op->name + " is an ordinary user and may only look; "
                                                  "changes need an administrator"));
        }
        // respond moves into the call, and the handler answers.
        ApiCall call{request, *op, std::move(params), std::move(respond)};
        route.handler(services_, call);
        return;
    }
    // A bad escape outranks 405 and 404, and quoted paths are cut at 200 characters.
    if (bad) return respond(ErrorResponse(400, "bad percent escape in the path " + request.path.substr(0, 200)));
    if (!allowed.empty()) {
        HttpResponse response = ErrorResponse(405, request.method + " is not served here (" + allowed + " is)");
        response.headers.emplace_back("Allow", allowed);
        return respond(response);
    }
    respond(ErrorResponse(404, "nothing at " + request.path.substr(0, 200) + " (the API is under /api/v1/)"));
}

void Api::HandleMetricsOnly(const HttpRequest &request, Respond respond) {
    ++requests_;
    // Served without credentials; empty segments are dropped, so "/metrics/" also matches.
    if (Segments(request.path) != std::vector<std::string>{"metrics"}) {
        return respond(ErrorResponse(404, "only /metrics is served here"));
    }
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse response = ErrorResponse(405, "only GET /metrics is served here");
        response.headers.emplace_back("Allow", "GET");
        return respond(response);
    }
    // A default Operator and no parameters are passed.
    ApiCall call{request, Operator{}, {}, std::move(respond)};
    GetMetrics(services_, call);
}

} // namespace talvod
