// The HTTP transport of a device: query building, GET on fresh or persistent
// handles, and multipart uploads sent as PUT.
#include "device/http_transport.h"

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <new>

#include "core/log.h"
#include "device/device.h"
#include "device/upload_source.h"
#include "korvel.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/sockets.h"

#define KORVEL_LOG_UNIT "Device"

namespace korvel {
namespace {

// Connection attempts give up after 3 seconds. Uploads may take up to 500 seconds in all, while a
// GET's total limit comes from each caller. Idle connections get a keep-alive probe after 120
// seconds, then one every 60 seconds.
constexpr long kConnectTimeoutSeconds = 3;
constexpr long kUploadTimeoutSeconds = 500;
constexpr long kKeepIdleSeconds = 120;
constexpr long kKeepIntervalSeconds = 60;
constexpr long kMaxRedirections = 1;

// Only ASCII digits and letters pass unescaped; '-', '.', '_' and '~' are escaped too.
bool IsPlainByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Percent-escapes each byte that is not plain, with lowercase hex: a space (0x20) becomes "%20",
// '.' (0x2E) becomes "%2e", so "1.2" is written as "1%2e2". A multibyte UTF-8 character gives one
// "%xx" per byte.
void AppendEscaped(std::string &query, const std::string &value) {
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char byte : value) {
        if (IsPlainByte(byte)) {
            query.push_back(static_cast<char>(byte));
        } else {
            query.push_back('%');
            query.push_back(kHex[byte >> 4]);
            query.push_back(kHex[byte & 0x0F]);
        }
    }
}

// Collects the body into the response, keeping at most kMaxResponseBody bytes.
size_t WriteBody(char *piece, size_t size, size_t count, void *target) {
    auto *response = static_cast<HttpResponse *>(target);
    if (piece == nullptr || response == nullptr) {
        KLOG("[%s]:[%d] response has no data.");
        return 0;
    }
    // The full piece size is returned even when part of it is dropped, because returning less than
    // size * count makes libcurl abort the transfer. An oversized answer is cut at
    // kMaxResponseBody bytes and the transfer still succeeds.
    size_t bytes = size * count;
    // The min keeps the subtraction from wrapping: once the body holds kMaxResponseBody bytes,
    // room is 0 and later pieces are discarded.
    size_t room = kMaxResponseBody - std::min(kMaxResponseBody, response->body.size());
    response->body.append(piece, std::min(bytes, room));
    return bytes;
}

size_t ReadUpload(char *buffer, size_t size, size_t count, void *source) {
    std::optional<size_t> placed = static_cast<UploadSource *>(source)->Read(buffer, size * count);
    // An empty optional from the source aborts the upload, which then ends with a transfer error
    // rather than sending a short body.
    return placed ? *placed : CURL_READFUNC_ABORT;
}

// The transfer's trace goes where the library's log goes.
int TraceTransfer(CURL *, curl_infotype type, char *data, size_t size, void *) {
    if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
        platform::DebugOutput(std::string(data, size).c_str());
    }
    return 0;
}

std::atomic<bool> g_transfers_stopped{false};

// Progress check of every transfer: non-zero ends it.
int EndTransferAtStop(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Reads a flag shared by every handle of every device. A non-zero return makes libcurl abort
    // with CURLE_ABORTED_BY_CALLBACK, which MapTransferError turns into -1.
    return g_transfers_stopped.load() ? 1 : 0;
}

// Opens the socket of a connection unless it would go to the unspecified
// address (a device that handed its address over holds "0.0.0.0", which
// Linux would take for this machine): the transfer then fails to connect.
curl_socket_t OpenSocketUnlessUnspecified(void *, curlsocktype, curl_sockaddr *address) {
    // libcurl treats CURL_SOCKET_BAD from this callback as a failed connection attempt.
    if (platform::IsUnspecifiedAddress(&address->addr)) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

// Options every new handle gets. No environment proxy applies: receivers sit
// on the local network. No signals: handles run on many threads. Plain HTTP
// only, so an address text read from a record can never make the transfer
// read a local file or speak another protocol. Every transfer ends at the
// library's stop.
CURL *NewHandle() {
    CURL *handle = curl_easy_init();
    if (handle == nullptr) return nullptr;
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, kKeepIdleSeconds);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, kKeepIntervalSeconds);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirections);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, OpenSocketUnlessUnspecified);
    // Progress reporting must be switched on, or libcurl never calls EndTransferAtStop and the
    // stop flag has no effect on running transfers.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, EndTransferAtStop);
    return handle;
}

struct HandleDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using HandlePtr = std::unique_ptr<CURL, HandleDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using HeaderListPtr = std::unique_ptr<curl_slist, HeaderListDeleter>;

// `response` is kept by the handle as write target, so it must outlive the following perform. A
// null cookie leaves whatever cookie the handle already carries.
void SetTarget(CURL *handle, const std::string &url, const char *cookie, HttpResponse &response) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    if (cookie != nullptr) curl_easy_setopt(handle, CURLOPT_COOKIE, cookie);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response);
}

// Status code and HTTP version of the finished transfer; 0 or -1.
int TakeStatus(CURL *handle, HttpResponse &response) {
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        KLOG("[%s]:[%d] curl_easy_getinfo CURLINFO_RESPONSE_CODE failed");
        return -1;
    }
    long version = 0;
    // A failure here is ignored and leaves the version at 0; only the status code decides the
    // result.
    curl_easy_getinfo(handle, CURLINFO_HTTP_VERSION, &version);
    response.status_code = static_cast<int32_t>(status);
    response.http_version = static_cast<int32_t>(version);
    return 0;
}

// The timeout is set on every call because the persistent handle keeps the value of the previous
// request.
int PerformGet(CURL *handle, const std::string &url, const char *cookie, HttpResponse &response, long timeout) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeout);
    SetTarget(handle, url, cookie, response);
    CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) return MapTransferError(result);
    return TakeStatus(handle, response);
}

// Content of an upload: the memory given, or the file at `path`. 0 or an error.
int OpenContent(const void *data, size_t size, const char *path, std::FILE *&file, uint64_t &content_size) {
    // Memory takes precedence: with `data` set, `path` is ignored and `file` stays as it was. A
    // zero size is accepted.
    if (data != nullptr) {
        content_size = size;
        return 0;
    }
    file = path == nullptr ? nullptr : std::fopen(path, "rb");
    if (file == nullptr) {
        KLOG("[%s]:[%d] open file failed.");
        return ZR_QM_ERR_FILE_OPEN;
    }
    platform::OpenFileFacts facts;
    // A folder can be opened on some platforms but gives no content, so it is refused like a file
    // whose facts cannot be read.
    if (!platform::ReadOpenFileFacts(file, facts) || facts.folder) {
        KLOG("[%s]:[%d] get file stat failed.");
        std::fclose(file);
        file = nullptr;
        return -1;
    }
    content_size = facts.size;
    return 0;
}

} // namespace

// Global for the process: after a stop, every new transfer also aborts at its first progress call
// until AllowTransfers clears the flag.
void StopTransfers() { g_transfers_stopped = true; }

void AllowTransfers() { g_transfers_stopped = false; }

bool TransfersStopped() { return g_transfers_stopped.load(); }

// Only three libcurl results have codes of their own; everything else, including a transfer ended
// at stop, is -1.
int MapTransferError(int transfer_result) {
    switch (transfer_result) {
    case CURLE_COULDNT_CONNECT: return ZR_QM_ERR_CONNECT;
    case CURLE_REMOTE_ACCESS_DENIED: return ZR_QM_ERR_ACCESS_DENIED;
    case CURLE_OPERATION_TIMEDOUT: return ZR_QM_ERR_TIMEOUT;
    default: return -1;
    }
}

int MapHttpStatus(int status) {
    switch (status) {
    case 400: return ZR_QM_ERR_HTTP_400;
    case 401: return ZR_QM_ERR_HTTP_401;
    case 403: return ZR_QM_ERR_HTTP_403;
    case 404: return ZR_QM_ERR_HTTP_404;
    // A 408 from the receiver gives the same code as a transport timeout, so callers treat both
    // alike. Any status not listed, such as 504, becomes ZR_QM_ERR_HTTP.
    case 408: return ZR_QM_ERR_TIMEOUT;
    case 411: return ZR_QM_ERR_HTTP_411;
    case 417: return ZR_QM_ERR_HTTP_417;
    case 500: return ZR_QM_ERR_HTTP_500;
    case 501: return ZR_QM_ERR_HTTP_501;
    case 502: return ZR_QM_ERR_HTTP_502;
    case 503: return ZR_QM_ERR_HTTP_503;
    case 505: return ZR_QM_ERR_HTTP_505;
    default: return ZR_QM_ERR_HTTP;
    }
}

std::string UploadFileName(const char *path) {
    if (path == nullptr) return "";
    std::string text(path);
    // Either separator counts: "C:\fw\img.bin" and "fw/img.bin" both give "img.bin". A path
    // without one is used whole.
    size_t separator = text.find_last_of("\\/");
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

std::string UploadHead(const std::string &file_name) {
    // The multipart header of the single "file" part. It uses the same kUploadBoundary as the
    // Content-Type header set in HttpUpload, so the receiver can find the part's end in
    // UploadTail.
    return std::string("--") + kUploadBoundary + "\r\n" +
           "Content-Disposition: form-data; name=\"file\"; filename=\"" + file_name + "\"\r\n" +
           "Content-Type: application/octet-stream\r\n" + "\r\n";
}

std::string UploadTail() { return std::string("\r\n--") + kUploadBoundary + "--\r\n"; }

std::string Device::BuildQuery(const char *action, const char *section, const QueryParam *params, int count) {
    std::string query = "/do?";
    // Parameter keys are appended as given, while values are escaped. For example, action "get",
    // section "net" and {ip, "1.2"} give "/do?action=get&section=net&ip=1%2e2".
    if (action != nullptr) query += std::string("action=") + action;
    if (section != nullptr) query += std::string("&section=") + section;
    for (int i = 0; params != nullptr && i < count; ++i) {
        query += "&" + params[i].key + "=";
        AppendEscaped(query, params[i].value);
    }
    return query;
}

int Device::HttpGet(const std::string &host, const std::string &path, const char *cookie, HttpResponse &response,
                    bool fresh_handle, long timeout_seconds) {
    const std::string url = host + path;
    // A fresh handle is made for this call alone and cleaned up on return. It needs no lock, so
    // such requests run alongside the persistent one.
    if (fresh_handle) {
        HandlePtr handle(NewHandle());
        if (!handle) {
            KLOG("[%s]:[%d] curl_easy_init failed");
            return -1;
        }
        return PerformGet(handle.get(), url, cookie, response, timeout_seconds);
    }
    // The lock is held through the whole transfer, so requests that share the persistent handle
    // run one after another and reuse its connection.
    std::lock_guard<std::mutex> lock(requests_);
    if (persistent_ == nullptr) {
        persistent_ = NewHandle();
        if (persistent_ == nullptr) {
            KLOG("[%s]:[%d] curl_easy_init failed");
            return -1;
        }
    }
    return PerformGet(persistent_, url, cookie, response, timeout_seconds);
}

int Device::HttpUpload(const std::string &host, const std::string &path, const char *cookie, const void *data,
                       size_t size, const char *file_path, HttpResponse &response) {
    std::FILE *file = nullptr;
    uint64_t content_size = 0;
    int opened = OpenContent(data, size, file_path, file, content_size);
    if (opened != 0) return opened;
    std::unique_ptr<UploadSource> source;
    if (file != nullptr) {
        // If allocation fails, the opened file is closed here, since no source exists to take it.
        source.reset(new (std::nothrow) UploadSource(UploadHead(UploadFileName(file_path)), UploadTail(), file,
                                                     content_size));
        if (!source) std::fclose(file);
    } else {
        source.reset(new (std::nothrow) UploadSource(UploadHead(UploadFileName(file_path)), UploadTail(), data,
                                                     content_size));
    }
    if (!source) {
        KLOG("[%s]:[%d] malloc failed.");
        return ZR_QM_ERR_NO_MEMORY;
    }
    // The upload always uses a handle of its own and never takes `requests_`.
    HandlePtr handle(NewHandle());
    if (!handle) return -1;
    CURL *h = handle.get();
    SetTarget(h, host + path, cookie, response);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, source.get());
    // With HTTP, CURLOPT_UPLOAD sends the body as a PUT, read piece by piece through ReadUpload.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // The body length is declared up front from the source's total size, so the request carries a
    // Content-Length instead of chunked encoding.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source->TotalSize()));
    // The header list must stay alive until curl_easy_perform returns; the guard frees it when the
    // function returns.
    HeaderListPtr headers(
        curl_slist_append(nullptr, (std::string("Content-Type: multipart/form-data; boundary=") + kUploadBoundary).c_str()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // The verbose trace of uploads goes to the debug output through TraceTransfer, covering text
    // and headers but not body data.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, TraceTransfer);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kUploadTimeoutSeconds);
    CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        KLOG("[%s]:[%d] curl_easy_perform() failed: %s.", curl_easy_strerror(result));
        return MapTransferError(result);
    }
    curl_off_t speed = 0;
    curl_off_t total = 0;
    if (curl_easy_getinfo(h, CURLINFO_SPEED_UPLOAD_T, &speed) != CURLE_OK ||
        curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &total) != CURLE_OK) {
        KLOG("[%s]:[%d] curl_easy_getinfo CURLINFO_SPEED_UPLOAD or CURLINFO_TOTAL_TIME failed");
    }
    // Returns 0 once the transfer completed, whatever the HTTP status. The status and version are
    // left in `response` for the caller to judge.
    TakeStatus(h, response);
    return 0;
}

} // namespace korvel
