// One HTTP listener of the service on the event loop (libevent's evhttp),
// with bounded requests: header and body sizes, and a time-out for reading
// a request and writing its answer, so a slow or stuck client costs one
// connection and never the loop's time. A request is answered exactly once,
// on the loop thread: at once, or later when worker threads have done its
// work. Requests still open when the server closes get 503.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct evhttp;
struct evhttp_request;

namespace talvod {

class EventLoop;

struct HttpRequest {
    std::string method; // GET, POST, PUT, PATCH, DELETE, HEAD
    std::string path;   // as sent, without the query
    std::string query;  // after "?", as sent
    std::string authorization;
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Answers one request; call it once, on the loop thread.
using Respond = std::function<void(HttpResponse)>;

struct HttpLimits {
    std::size_t max_header_bytes = 8 * 1024;
    std::size_t max_body_bytes = 64 * 1024;
    int timeout_seconds = 10;
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest &, Respond)>;

    HttpServer(EventLoop &loop, Handler handler, HttpLimits limits = {});
    ~HttpServer(); // Close()
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on "ADDRESS:PORT"; throws std::runtime_error with the reason.
    void Listen(const std::string &address, std::uint16_t port);
    // Answers the open requests with 503 and closes every connection.
    void Close();
    std::size_t Open() const { return pending_.size(); }

private:
    static void OnRequest(evhttp_request *request, void *self);
    void Reply(std::uint64_t id, const HttpResponse &response);

    EventLoop &loop_;
    Handler handler_;
    HttpLimits limits_;
    evhttp *http_ = nullptr;
    std::map<std::uint64_t, evhttp_request *> pending_;
    std::uint64_t next_id_ = 1;
    std::shared_ptr<bool> alive_;
};

} // namespace talvod
