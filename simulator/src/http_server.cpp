/*
 * Serves one receiver's HTTP port with libevent's evhttp. Each request is read into a
 * RequestRecord, with the query decoded and an upload's multipart body parsed and hashed. The
 * record goes to the RequestHandler, and the HttpDecision it returns is carried out at once or
 * later. Answers that outlive the request callback (held, stalled, delayed, closed, reset,
 * trickled or flooded) wait in pending_ under a rising id with their request, connection and loop
 * timer. Timers look entries up by id, so an entry already dropped is skipped. A close callback
 * set on every kept connection drops its entries, cancels their timers and reports their effects.
 */
#include "http_server.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

#include "multipart.h"

namespace talvo_sim {

namespace {

// Used when the Content-Type names no boundary.
constexpr const char *kDefaultBoundary = "----WebKitFormBoundaryRVr";
// 256 MiB; evhttp itself refuses larger bodies, so they never reach OnRequest.
constexpr ev_ssize_t kMaxBody = 256 * 1024 * 1024;

// Open allows only these four methods, so evhttp refuses others before they get here.
std::string MethodName(evhttp_cmd_type command) {
    switch (command) {
    case EVHTTP_REQ_GET: return "GET";
    case EVHTTP_REQ_PUT: return "PUT";
    case EVHTTP_REQ_POST: return "POST";
    case EVHTTP_REQ_HEAD: return "HEAD";
    default: return "OTHER";
    }
}

// With decode_plus set, '+' also becomes a blank, so "Room+1%21" decodes to "Room 1!". If decoding
// fails, the raw text is kept.
std::string Decoded(const std::string &text) {
    size_t size = 0;
    char *decoded = evhttp_uridecode(text.c_str(), 1, &size);
    if (decoded == nullptr) return text;
    std::string value(decoded, size);
    std::free(decoded);
    return value;
}

// Splits the text after the first '?' on '&'. "a=1&&b" gives a="1" and b="", since empty items are
// skipped, an item without '=' maps to "", and a repeated key keeps its last value.
std::map<std::string, std::string> QueryOf(const std::string &target) {
    std::map<std::string, std::string> query;
    std::size_t mark = target.find('?');
    if (mark == std::string::npos) return query;
    std::size_t at = mark + 1;
    // `<=` lets a final empty item be seen and skipped; `at` then passes the end and the loop
    // stops.
    while (at <= target.size()) {
        std::size_t end = target.find('&', at);
        if (end == std::string::npos) end = target.size();
        std::string item = target.substr(at, end - at);
        std::size_t equals = item.find('=');
        if (!item.empty()) {
            query[Decoded(item.substr(0, equals))] =
                equals == std::string::npos ? "" : Decoded(item.substr(equals + 1));
        }
        at = end + 1;
    }
    return query;
}

// An absent header reads as "".
std::string Header(evhttp_request *request, const char *name) {
    const char *value = evhttp_find_header(evhttp_request_get_input_headers(request), name);
    return value == nullptr ? "" : value;
}

// Fills the request record from what evhttp read; returns whether an
// upload body was a well-formed multipart form.
bool ReadRequest(evhttp_request *request, RequestRecord &record) {
    record.protocol = "http";
    record.method = MethodName(evhttp_request_get_command(request));
    record.path = evhttp_request_get_uri(request);
    record.query = QueryOf(record.path);
    auto action = record.query.find("action");
    if (action != record.query.end()) record.action = action->second;
    auto section = record.query.find("section");
    record.has_section = section != record.query.end();
    if (record.has_section) record.section = section->second;
    record.cookie = Header(request, "Cookie");
    record.content_type = Header(request, "Content-Type");
    // Only uploads have their body parsed; for any other request the returned flag is false.
    if (record.action != "upload") return false;

    evbuffer *input = evhttp_request_get_input_buffer(request);
    std::size_t length = evbuffer_get_length(input);
    // Pulling up with -1 makes the whole body contiguous for the parser; an empty buffer can give
    // null, which is read as "".
    const char *bytes = reinterpret_cast<const char *>(evbuffer_pullup(input, -1));
    std::string boundary = BoundaryOf(record.content_type);
    UploadPart part;
    // When the form does not parse, the record has no upload fields and the handler is told it was
    // malformed.
    if (!ParseUpload(std::string_view(bytes == nullptr ? "" : bytes, length),
                     boundary.empty() ? kDefaultBoundary : boundary, part)) {
        return false;
    }
    record.upload_head = part.head;
    record.upload_file_name = part.file_name;
    record.upload_size = part.content.size();
    record.upload_md5 = Md5Hex(std::string(part.content));
    return true;
}

// Every answer is labelled JSON; Location is added only when the decision carries one.
void AddAnswerHeaders(evhttp_request *request, const HttpDecision &decision) {
    evkeyvalq *headers = evhttp_request_get_output_headers(request);
    evhttp_add_header(headers, "Content-Type", "application/json");
    if (!decision.location.empty()) evhttp_add_header(headers, "Location", decision.location.c_str());
}

// A negative total is sent as 0: a 40-byte body with length_error -100 announces "0".
void AnnounceLength(evhttp_request *request, long long length) {
    evhttp_add_header(evhttp_request_get_output_headers(request), "Content-Length",
                      std::to_string(length < 0 ? 0 : length).c_str());
}

// The generated body of a flood: the start of an answer whose text never closes.
constexpr const char kFloodStart[] = "{\"err_code\":0,\"result\":{\"padding\":\"";
// Size of each generated flood chunk.
constexpr std::size_t kFloodPiece = 16 * 1024;

// Closing sends an RST instead of a FIN.
void ResetOnClose(evhttp_connection *connection) {
    // SO_LINGER on with a zero timeout makes the close drop unsent data and send an RST. Without a
    // socket it does nothing.
    bufferevent *buffered = evhttp_connection_get_bufferevent(connection);
    evutil_socket_t fd = buffered == nullptr ? -1 : bufferevent_getfd(buffered);
    if (fd < 0) return;
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

} // namespace

HttpServer::HttpServer(EventLoop &loop, RequestHandler &handler, std::string mac)
    : loop_(loop), handler_(handler), mac_(std::move(mac)) {}

HttpServer::~HttpServer() { Close(); }

// A second call while open does nothing.
void HttpServer::Open(const std::string &address, std::uint16_t port) {
    if (http_ != nullptr) return;
    http_ = evhttp_new(loop_.Base());
    evhttp_set_allowed_methods(http_, EVHTTP_REQ_GET | EVHTTP_REQ_PUT | EVHTTP_REQ_POST | EVHTTP_REQ_HEAD);
    evhttp_set_max_body_size(http_, kMaxBody);
    evhttp_set_gencb(http_, &HttpServer::OnRequest, this);
    if (evhttp_bind_socket(http_, address.c_str(), port) != 0) {
        // errno is saved before evhttp_free can change it. On failure the server is left closed,
        // so Open may be tried again.
        int error = errno;
        evhttp_free(http_);
        http_ = nullptr;
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                                 std::strerror(error));
    }
}

void HttpServer::Close() {
    if (http_ != nullptr) {
        // Freeing comes first so the close callbacks remove their entries; the loop then cancels
        // the timers of whatever is left.
        evhttp_free(http_); // frees every connection; OnConnectionClosed drops their pending answers
        http_ = nullptr;
    }
    for (auto &[id, pending] : pending_) loop_.Cancel(pending.timer);
    pending_.clear();
}

void HttpServer::DropHeld() {
    // Connections are gathered into a set before any is closed. Each close runs
    // OnConnectionClosed, which erases from pending_ during the walk, and a connection holding two
    // entries is freed once.
    std::set<evhttp_connection *> held;
    for (const auto &[id, pending] : pending_) {
        if (pending.decision.action == HttpDecision::Action::Hold ||
            pending.decision.action == HttpDecision::Action::Stall) {
            held.insert(pending.connection);
        }
    }
    for (evhttp_connection *connection : held) CloseConnection(connection);
}

void HttpServer::OnRequest(evhttp_request *request, void *self) {
    auto *server = static_cast<HttpServer *>(self);
    RequestRecord record;
    bool well_formed = ReadRequest(request, record);
    // The record is moved into the handler, which returns the decision to carry out.
    server->Execute(request, server->handler_.OnHttp(server->mac_, std::move(record), well_formed));
}

void HttpServer::Execute(evhttp_request *request, HttpDecision decision) {
    using Action = HttpDecision::Action;
    switch (decision.action) {
    // No timer: the answer waits until its connection closes or DropHeld closes it.
    case Action::Hold:
        Keep(request, std::move(decision));
        return;
    case Action::Stall:
        // Half the body goes out now, and the entry is kept so the close callback can clean up
        // later.
        StartStall(request, decision);
        Keep(request, std::move(decision));
        return;
    case Action::Close:
    case Action::Reset: {
        std::uint64_t id = Keep(request, std::move(decision));
        // The close or reset runs from a zero-delay timer, after this request callback has
        // returned.
        pending_[id].timer = loop_.After(std::chrono::milliseconds(0), [this, id] { Fire(id); });
        return;
    }
    case Action::Trickle:
        StartTrickle(request, std::move(decision));
        return;
    case Action::Flood:
        StartFlood(request, std::move(decision));
        return;
    case Action::Reply:
        // A delayed reply waits in pending_ and Fire sends it; otherwise it is sent now and its
        // effect reported right after.
        if (decision.delay.count() > 0) {
            auto delay = decision.delay;
            std::uint64_t id = Keep(request, std::move(decision));
            pending_[id].timer = loop_.After(delay, [this, id] { Fire(id); });
            return;
        }
        Reply(request, decision);
        if (decision.effect != Effect::None) handler_.OnEffect(mac_, decision.effect);
        return;
    }
}

void HttpServer::Reply(evhttp_request *request, const HttpDecision &decision) {
    AddAnswerHeaders(request, decision);
    if (decision.length_error != 0) {
        // A 40-byte body with length_error 10 announces 50 bytes; otherwise evhttp's own length
        // handling applies.
        AnnounceLength(request, static_cast<long long>(decision.body.size()) + decision.length_error);
    }
    evbuffer *body = evbuffer_new();
    evbuffer_add(body, decision.body.data(), decision.body.size());
    evhttp_send_reply(request, decision.status, nullptr, body);
    // evhttp takes the bytes out of `body`, so it can be freed right after.
    evbuffer_free(body);
}

// Announces the whole body but sends only its first half.
void HttpServer::StartStall(evhttp_request *request, const HttpDecision &decision) {
    AddAnswerHeaders(request, decision);
    evhttp_add_header(evhttp_request_get_output_headers(request), "Content-Length",
                      std::to_string(decision.body.size()).c_str());
    evhttp_send_reply_start(request, decision.status, nullptr);
    evbuffer *part = evbuffer_new();
    // Integer halving: a 41-byte body sends 20 bytes, and the other 21 never follow.
    evbuffer_add(part, decision.body.data(), decision.body.size() / 2);
    evhttp_send_reply_chunk(request, part);
    evbuffer_free(part);
}

// Announces the whole answer, then sends it a byte at a time.
void HttpServer::StartTrickle(evhttp_request *request, HttpDecision decision) {
    AddAnswerHeaders(request, decision);
    AnnounceLength(request, static_cast<long long>(decision.body.size()));
    evhttp_send_reply_start(request, decision.status, nullptr);
    auto delay = decision.delay;
    std::uint64_t id = Keep(request, std::move(decision));
    // The first byte goes out after one delay, not at once.
    pending_[id].timer = loop_.After(delay, [this, id] { TrickleNext(id); });
}

// `sent` is the index of the next byte. A 3-byte body with a 1000 ms delay sends bytes at 1, 2 and
// 3 seconds, then ends the reply. The entry is erased before the effect is reported.
void HttpServer::TrickleNext(std::uint64_t id) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    Pending &pending = found->second;
    evbuffer *piece = evbuffer_new();
    evbuffer_add(piece, pending.decision.body.data() + pending.sent, 1);
    evhttp_send_reply_chunk(pending.request, piece);
    evbuffer_free(piece);
    if (++pending.sent < pending.decision.body.size()) {
        pending.timer = loop_.After(pending.decision.delay, [this, id] { TrickleNext(id); });
        return;
    }
    evhttp_send_reply_end(pending.request);
    Effect effect = pending.decision.effect;
    pending_.erase(found);
    if (effect != Effect::None) handler_.OnEffect(mac_, effect);
}

// Sends generated body pieces, the next one once the last has been written,
// so a slow reader holds up the flood instead of filling this process.
void HttpServer::StartFlood(evhttp_request *request, HttpDecision decision) {
    AddAnswerHeaders(request, decision);
    // With a byte count the length is announced; with 0 none is, so evhttp sends chunks without
    // end.
    if (decision.flood_bytes > 0) AnnounceLength(request, static_cast<long long>(decision.flood_bytes));
    evhttp_send_reply_start(request, decision.status, nullptr); // chunked without a length
    std::uint64_t id = Keep(request, std::move(decision));
    // The first piece goes out at once; OnFloodWritten drives the rest.
    FloodNext(pending_[id]);
}

// The first piece starts with kFloodStart and all pieces are padded with 'x'. The size is capped
// by what remains, so 20000 bytes go out as 16384 then 3616. Below the prefix length the prefix is
// cut: 10 bytes sends its first 10 characters.
void HttpServer::FloodNext(Pending &pending) {
    const std::uint64_t total = pending.decision.flood_bytes;
    std::string piece;
    if (pending.sent == 0) piece = kFloodStart;
    std::size_t size = kFloodPiece;
    if (total > 0) size = static_cast<std::size_t>(std::min<std::uint64_t>(kFloodPiece, total - pending.sent));
    if (piece.size() > size) piece.resize(size);
    piece.resize(size, 'x');
    pending.sent += size;
    evbuffer *buffer = evbuffer_new();
    evbuffer_add(buffer, piece.data(), piece.size());
    // The last piece is sent without a callback and ends the reply. The entry is erased, so
    // `pending` must not be used after.
    if (total > 0 && pending.sent >= total) {
        evhttp_send_reply_chunk(pending.request, buffer);
        evbuffer_free(buffer);
        evhttp_send_reply_end(pending.request);
        pending_.erase(pending.id);
        return;
    }
    evhttp_send_reply_chunk_with_cb(pending.request, buffer, &HttpServer::OnFloodWritten, this);
    evbuffer_free(buffer);
}

// The next piece a millisecond after the last one was written: at most
// 16 MB a second, plenty to show a reader that keeps what it reads, without
// taking a whole processor.
void HttpServer::OnFloodWritten(evhttp_connection *connection, void *self) {
    // The callback gives only the connection, so the flood entry is found by scanning. The next
    // piece is scheduled by id, so a flood closed meanwhile is skipped.
    auto *server = static_cast<HttpServer *>(self);
    for (auto &[id, pending] : server->pending_) {
        if (pending.connection != connection || pending.decision.action != HttpDecision::Action::Flood) continue;
        const std::uint64_t flood = id;
        pending.timer = server->loop_.After(std::chrono::milliseconds(1), [server, flood] {
            auto found = server->pending_.find(flood);
            if (found != server->pending_.end()) server->FloodNext(found->second);
        });
        return;
    }
}

std::uint64_t HttpServer::Keep(evhttp_request *request, HttpDecision decision) {
    // Ids only grow and are never reused, so a stale timer cannot reach a newer entry.
    std::uint64_t id = next_pending_++;
    evhttp_connection *connection = evhttp_request_get_connection(request);
    // Set on every kept request; it is the same callback each time.
    evhttp_connection_set_closecb(connection, &HttpServer::OnConnectionClosed, this);
    pending_[id] = Pending{this, id, request, connection, std::move(decision), 0};
    return id;
}

void HttpServer::Fire(std::uint64_t id) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    // Moved out and erased before acting, so the close callback that CloseConnection triggers no
    // longer finds this entry.
    Pending pending = std::move(found->second);
    pending_.erase(found);
    // The RST is armed before the connection is freed.
    if (pending.decision.action == HttpDecision::Action::Reset) ResetOnClose(pending.connection);
    if (pending.decision.action == HttpDecision::Action::Close ||
        pending.decision.action == HttpDecision::Action::Reset) {
        CloseConnection(pending.connection);
        return;
    }
    Reply(pending.request, pending.decision);
    if (pending.decision.effect != Effect::None) handler_.OnEffect(mac_, pending.decision.effect);
}

// Freeing the connection runs OnConnectionClosed for its entries.
void HttpServer::CloseConnection(evhttp_connection *connection) { evhttp_connection_free(connection); }

// evhttp frees the requests still on the connection; a request it already
// detached (the peer went away first) is ours to free.
void HttpServer::OnConnectionClosed(evhttp_connection *connection, void *self) {
    auto *server = static_cast<HttpServer *>(self);
    for (auto it = server->pending_.begin(); it != server->pending_.end();) {
        if (it->second.connection != connection) {
            ++it;
            continue;
        }
        // The timer is cancelled so it cannot fire for a freed request.
        server->loop_.Cancel(it->second.timer);
        if (evhttp_request_get_connection(it->second.request) == nullptr) evhttp_request_free(it->second.request);
        Effect effect = it->second.decision.effect;
        // Erased before the effect is reported. The scan goes on, because one connection may hold
        // several entries.
        it = server->pending_.erase(it);
        if (effect != Effect::None) server->handler_.OnEffect(server->mac_, effect);
    }
}

} // namespace talvo_sim
