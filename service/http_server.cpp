/*
 * Runs evhttp on the service's event loop and turns each request into an HttpRequest for one
 * handler, which answers through a callback at once or later. Open requests are kept by id in
 * pending_, so a reply for an id no longer there is dropped, and Close can answer whatever remains
 * with 503 before freeing the server. A shared flag owned only by the server lets callbacks that
 * outlive it do nothing.
 */
#include "http_server.h"

#include <event2/buffer.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "event_loop.h"

namespace talvod {
namespace {

// Any other method becomes "OTHER"; Listen allows only the six named here.
std::string MethodName(evhttp_cmd_type command) {
    switch (command) {
    case EVHTTP_REQ_GET: return "GET";
    case EVHTTP_REQ_POST: return "POST";
    case EVHTTP_REQ_PUT: return "PUT";
    case EVHTTP_REQ_PATCH: return "PATCH";
    case EVHTTP_REQ_DELETE: return "DELETE";
    case EVHTTP_REQ_HEAD: return "HEAD";
    default: return "OTHER";
    }
}

HttpRequest ReadRequest(evhttp_request *request) {
    HttpRequest read;
    read.method = MethodName(evhttp_request_get_command(request));
    std::string target = evhttp_request_get_uri(request);
    // Splits at the first "?"; with none, substr with npos keeps the whole target as the path and
    // query stays empty.
    std::size_t mark = target.find('?');
    read.path = target.substr(0, mark);
    if (mark != std::string::npos) read.query = target.substr(mark + 1);
    const char *authorization = evhttp_find_header(evhttp_request_get_input_headers(request), "Authorization");
    // A missing header leaves authorization empty.
    if (authorization != nullptr) read.authorization = authorization;
    evbuffer *body = evhttp_request_get_input_buffer(request);
    std::size_t length = evbuffer_get_length(body);
    read.body.resize(length);
    // Copies the body out without draining the request's buffer.
    if (length > 0) evbuffer_copyout(body, read.body.data(), length);
    return read;
}

} // namespace

HttpServer::HttpServer(EventLoop &loop, Handler handler, HttpLimits limits)
    : loop_(loop), handler_(std::move(handler)), limits_(limits), alive_(std::make_shared<bool>(true)) {}

HttpServer::~HttpServer() { Close(); }

void HttpServer::Listen(const std::string &address, std::uint16_t port) {
    // The evhttp object is made once with its limits and callback; a later Listen binds another
    // socket to the same server.
    if (http_ == nullptr) {
        http_ = evhttp_new(loop_.Base());
        if (http_ == nullptr) throw std::runtime_error("cannot create the HTTP server");
        evhttp_set_allowed_methods(http_, EVHTTP_REQ_GET | EVHTTP_REQ_POST | EVHTTP_REQ_PUT | EVHTTP_REQ_PATCH |
                                              EVHTTP_REQ_DELETE | EVHTTP_REQ_HEAD);
        evhttp_set_max_headers_size(http_, static_cast<ev_ssize_t>(limits_.max_header_bytes));
        evhttp_set_max_body_size(http_, static_cast<ev_ssize_t>(limits_.max_body_bytes));
        evhttp_set_timeout(http_, limits_.timeout_seconds);
        evhttp_set_gencb(http_, &HttpServer::OnRequest, this);
    }
    if (evhttp_bind_socket(http_, address.c_str(), port) != 0) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                                 std::strerror(errno));
    }
}

void HttpServer::Close() {
    HttpResponse closing;
    closing.status = 503;
    closing.body = R"({"error": "the service is stopping"})";
    while (!pending_.empty()) Reply(pending_.begin()->first, closing);
    if (http_ != nullptr) {
        evhttp_free(http_);
        http_ = nullptr;
    }
}

void HttpServer::OnRequest(evhttp_request *request, void *self) {
    auto *server = static_cast<HttpServer *>(self);
    // Ids count up from 1 and are never reused, so a late answer cannot reach a newer request.
    std::uint64_t id = server->next_id_++;
    server->pending_[id] = request;
    std::weak_ptr<bool> alive = server->alive_;
    server->handler_(ReadRequest(request), [server, id, alive](HttpResponse response) {
        if (alive.expired()) return; // the server is gone; its requests went with it
        server->Reply(id, response);
    });
}

// A request whose client went away meanwhile is still ours: evhttp frees it
// when it is answered.
void HttpServer::Reply(std::uint64_t id, const HttpResponse &response) {
    auto found = pending_.find(id);
    // Already answered, or answered by Close: ignored, which keeps each request to one reply.
    if (found == pending_.end()) return;
    evhttp_request *request = found->second;
    // Erased before sending, so the id is gone once evhttp has the reply.
    pending_.erase(found);
    evkeyvalq *headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Content-Type", response.content_type.c_str());
    evhttp_add_header(headers, "Cache-Control", "no-store");
    for (const auto &[name, value] : response.headers) evhttp_add_header(headers, name.c_str(), value.c_str());
    evbuffer *body = evbuffer_new();
    evbuffer_add(body, response.body.data(), response.body.size());
    evhttp_send_reply(request, response.status, nullptr, body);
    evbuffer_free(body);
}

} // namespace talvod
