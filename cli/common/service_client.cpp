/*
 * Talks to talvod over HTTP with libcurl and turns its answers into ServiceAnswer or Failure. Get
 * and Post build the full URL from the trimmed base address and share Request. Request makes one
 * Basic-auth transfer, collects the body and accepts only status 200 or 201. Transport errors and
 * refusals become Failures with the service's own message. ServiceUrl chooses the address, and
 * UrlEscape encodes values for it.
 */
#include "common/service_client.h"

#include <curl/curl.h>
#include <cjson/cJSON.h>

#include <memory>
#include <mutex>

#include "common/failure.h"
#include "common/session.h"
#include "store_owner/store_owner.h"

namespace talvoctl {
namespace {

// Used only when neither the line, the environment nor a store owner names a service.
constexpr const char kDefaultService[] = "http://127.0.0.1:8740";
constexpr long kTimeoutSeconds = 120; // availability over a long window takes the service a moment

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

// libcurl calls this for each chunk of the body. Returning the full count tells it every byte was
// taken; a smaller number would abort the transfer.
std::size_t Collect(char *data, std::size_t size, std::size_t count, void *target) {
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

// The "error" text of the service's JSON answer, or the body itself.
std::string ServiceMessage(const std::string &body) {
    // cJSON_Parse gives null for text that is not JSON; the lookup on null then finds nothing, and
    // the body is used instead.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(body.c_str()), cJSON_Delete);
    const cJSON *error = cJSON_GetObjectItemCaseSensitive(json.get(), "error");
    if (cJSON_IsString(error)) return error->valuestring;
    // Non-JSON bodies, such as HTML error pages, are cut to 200 bytes.
    return body.substr(0, 200);
}

Failure Refused(long status, const std::string &url, const std::string &body) {
    std::string message = ServiceMessage(body);
    switch (status) {
    // A 400 counts as a wrong command line (exit 2); every other refusal counts as failed.
    case 400: return Failure(0, "bad_request", message, kExitUsage);
    case 401: return Failure(0, "unauthorized", "talvod at " + url + " refused the login: " + message, kExitFailed);
    case 403: return Failure(0, "not_permitted", message, kExitFailed);
    case 404: return Failure(0, "not_found", message, kExitFailed);
    case 409: return Failure(0, "conflict", message, kExitFailed);
    default:
        return Failure(0, "service_failed", "talvod answered " + std::to_string(status) + ": " + message, kExitFailed);
    }
}

} // namespace

ServiceClient::ServiceClient(std::string base_url, const Credentials &credentials)
    : base_url_(std::move(base_url)), user_(credentials.user), password_(credentials.password) {
    while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
    static std::once_flag started;
    // libcurl's global setup runs once per process, before the first easy handle in Request.
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ServiceAnswer ServiceClient::Get(const std::string &path, const std::map<std::string, std::string> &query) const {
    std::string url = base_url_ + path;
    char separator = '?';
    // std::map walks names in sorted order, so the URL is the same for the same query. The first
    // kept value gets '?', the rest '&'.
    for (const auto &[name, value] : query) {
        if (value.empty()) continue;
        url += separator + name + "=" + UrlEscape(value);
        separator = '&';
    }
    return Request(url, nullptr);
}

ServiceAnswer ServiceClient::Post(const std::string &path, const std::string &body) const {
    return Request(base_url_ + path, &body);
}

ServiceAnswer ServiceClient::Request(const std::string &url, const std::string *post_body) const {
    // The handle is cleaned up on every return and throw, including the Failures below.
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw Failure(0, "failed", "cannot start an HTTP request", kExitFailed);
    ServiceAnswer answer;
    // Zeroed so that an empty buffer after a failure means libcurl left no detail, and
    // curl_easy_strerror is used.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, ""); // the service is reached directly, never through a proxy
    curl_easy_setopt(curl.get(), CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTimeoutSeconds);
    // Keeps the timeout from relying on signals, which libcurl would otherwise use for name
    // lookups.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
    // The header list must stay alive until curl_easy_perform returns; it is freed at scope end.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    if (post_body != nullptr) {
        headers.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        // libcurl reads the body from the caller's string during perform without copying it. The
        // explicit size sends exactly size() bytes.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, post_body->c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(post_body->size()));
    }
    CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        throw Failure(0, "service_unreachable",
                      "no talvod answers at " + base_url_ + " (" + (error[0] ? error : curl_easy_strerror(result)) +
                          "); start it, or name it with --service URL or TALVOCTL_SERVICE",
                      kExitFailed);
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    char *type = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr) answer.content_type = type;
    // Any other status becomes a Failure, including 204 and any redirect, since redirects are not
    // followed.
    if (status != 200 && status != 201) throw Refused(status, base_url_, answer.body);
    return answer;
}

std::string ServiceUrl(const std::string &given) {
    if (!given.empty()) return given;
    // A talvod that owns the current folder's store files may name its own API address.
    if (std::optional<talvo::StoreOwner> owner = talvo::FindStoreOwner(".")) {
        if (!owner->api_url.empty()) return owner->api_url;
    }
    return kDefaultService;
}

// Each byte outside the letters, digits and "-._~:" becomes %XX: a space gives "%20" and '/' gives
// "%2F". ':' stays plain, so a MAC address such as "AA:BB" passes unchanged.
std::string UrlEscape(const std::string &text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == ':';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

} // namespace talvoctl
