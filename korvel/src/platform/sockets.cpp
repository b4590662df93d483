// The socket layer on POSIX sockets and on Windows Sockets. The calls are the
// same Berkeley calls on both; what differs (handles, error codes, option
// value types, blocking mode, the wait) sits in the two blocks below.
#include "platform/sockets.h"

#include <chrono>
#include <climits>
#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korvel::platform {
namespace {

thread_local SocketError t_last_error = SocketError::kNone;

#if defined(_WIN32)

using AddressLength = int;
// Sends to a closed connection report an error: Windows has no SIGPIPE. A
// send on a blocking socket waits until its bytes are taken, which the
// library's frames (far below the send buffer) never make it do.
constexpr int kSendFlags = 0;
constexpr int kSendToFlags = 0;

int LastErrorCode() { return WSAGetLastError(); }
void SetErrorCode(int code) { WSASetLastError(code); }
constexpr int kAddressNotAvailable = WSAEADDRNOTAVAIL;

SocketError KindOf(int error) {
    switch (error) {
    case 0: return SocketError::kNone;
    case WSAEINTR: return SocketError::kInterrupted;
    case WSAEWOULDBLOCK: return SocketError::kTryAgain; // 10035, also a connect under way
    case WSAEINPROGRESS: return SocketError::kInProgress;
    case WSAENETUNREACH: return SocketError::kNetUnreachable; // 10051
    case WSAECONNREFUSED: return SocketError::kRefused;       // 10061
    case WSAEADDRINUSE: return SocketError::kAddressInUse;    // 10048
    case WSAETIMEDOUT: return SocketError::kTimedOut;         // 10060
    default: return SocketError::kOther;
    }
}

SocketHandle NewSocket(int type) {
    SOCKET handle = WSASocketW(AF_INET, type, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return handle == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(handle);
}

// Windows ends receiving on an unconnected datagram socket without waking a
// wait for it (and without the wait ever ending early), so the multicast
// receive thread would stop only when its wait of a second ran out. The layer
// keeps the sockets whose receiving was ended: a wait on a datagram socket
// looks every kShutLookMilliseconds, and their receives return 0.
constexpr int kShutLookMilliseconds = 20;

std::mutex g_shut_mutex;
std::unordered_set<SocketHandle> g_receive_shut;

bool ReceiveShut(SocketHandle socket) {
    std::lock_guard<std::mutex> lock(g_shut_mutex);
    return g_receive_shut.count(socket) != 0;
}

void MarkReceiveShut(SocketHandle socket, bool shut) {
    std::lock_guard<std::mutex> lock(g_shut_mutex);
    if (shut) {
        g_receive_shut.insert(socket);
    } else {
        g_receive_shut.erase(socket); // before the handle can be given out again
    }
}

bool IsDatagram(SocketHandle socket) {
    int type = 0;
    int length = sizeof type;
    return getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length) ==
               0 &&
           type == SOCK_DGRAM;
}

int CloseHandle(SocketHandle socket) {
    MarkReceiveShut(socket, false);
    return closesocket(static_cast<SOCKET>(socket));
}

int EndReceiving(SocketHandle socket) {
    MarkReceiveShut(socket, true);
    return shutdown(static_cast<SOCKET>(socket), SD_RECEIVE);
}

int SetBlockingMode(SocketHandle socket, bool non_blocking) {
    u_long mode = non_blocking ? 1 : 0;
    return ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &mode);
}

// One socket in a handle list: select() here has no limit on handle values,
// and lists a failed connection attempt among the exceptions. 1, 0 or -1.
int Select(SocketHandle socket, bool writable, int milliseconds) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(static_cast<SOCKET>(socket), &ready);
    FD_SET(static_cast<SOCKET>(socket), &failed);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    int count = select(0, writable ? nullptr : &ready, writable ? &ready : nullptr, &failed, &wait);
    if (count == SOCKET_ERROR) {
        t_last_error = KindOf(LastErrorCode());
        return -1;
    }
    return count > 0 ? 1 : 0;
}

int WaitFor(SocketHandle socket, bool writable, int milliseconds) {
    if (writable || !IsDatagram(socket)) return Select(socket, writable, milliseconds);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (ReceiveShut(socket)) return 1; // its receive returns 0
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        int ready = Select(socket, false, static_cast<int>(std::clamp<long long>(left, 0, kShutLookMilliseconds)));
        if (ready != 0 || left <= kShutLookMilliseconds) return ready;
    }
}

#else

using AddressLength = socklen_t;
constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT; // no SIGPIPE, never blocks
constexpr int kSendToFlags = MSG_NOSIGNAL;

int LastErrorCode() { return errno; }
void SetErrorCode(int code) { errno = code; }
constexpr int kAddressNotAvailable = EADDRNOTAVAIL;

SocketError KindOf(int error) {
    switch (error) {
    case 0: return SocketError::kNone;
    case EINTR: return SocketError::kInterrupted;
    case EAGAIN: return SocketError::kTryAgain;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return SocketError::kTryAgain;
#endif
    case EINPROGRESS: return SocketError::kInProgress;
    case ENETUNREACH: return SocketError::kNetUnreachable;
    case ECONNREFUSED: return SocketError::kRefused;
    case EADDRINUSE: return SocketError::kAddressInUse;
    case ETIMEDOUT: return SocketError::kTimedOut;
    default: return SocketError::kOther;
    }
}

SocketHandle NewSocket(int type) {
    SocketHandle handle = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    return handle < 0 ? kInvalidSocket : handle;
}

int CloseHandle(SocketHandle socket) { return close(socket); }

// Also for an unconnected datagram socket: shutdown reports "not connected"
// but takes effect, and a waiting poll() wakes.
int EndReceiving(SocketHandle socket) { return shutdown(socket, SHUT_RD); }

bool ReceiveShut(SocketHandle) { return false; } // receives return 0 by themselves

int SetBlockingMode(SocketHandle socket, bool non_blocking) {
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0) return -1;
    flags = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(socket, F_SETFL, flags);
}

// poll() for one event, restarted after signals with the time that is left.
int WaitFor(SocketHandle socket, bool writable, int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        pollfd entry{socket, static_cast<short>(writable ? POLLOUT : POLLIN), 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        int ready = poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0) return 1;
        if (ready == 0) return 0;
        if (errno != EINTR) {
            t_last_error = KindOf(errno);
            return -1;
        }
    }
}

#endif

// Records the error of the call that just failed and passes its result on.
template <class T>
T Failed(T result) {
    t_last_error = KindOf(LastErrorCode());
    return result;
}

auto Native(SocketHandle socket) {
#if defined(_WIN32)
    return static_cast<SOCKET>(socket);
#else
    return socket;
#endif
}

// Byte counts above what one call takes (INT_MAX on Windows) go in parts.
int CallSize(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

sockaddr_in SocketAddress(uint32_t address, uint16_t port) {
    sockaddr_in socket_address{};
    socket_address.sin_family = AF_INET;
    socket_address.sin_port = htons(port);
    socket_address.sin_addr.s_addr = htonl(address);
    return socket_address;
}

template <class Value>
int SetOption(SocketHandle socket, int level, int option, const Value &value) {
    if (setsockopt(Native(socket), level, option, reinterpret_cast<const char *>(&value), sizeof value) != 0) {
        return Failed(-1);
    }
    return 0;
}

int SetFlag(SocketHandle socket, int level, int option, bool on) { return SetOption(socket, level, option, on ? 1 : 0); }

int Membership(SocketHandle socket, int option, uint32_t group) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return SetOption(socket, IPPROTO_IP, option, request);
}

} // namespace

SocketError LastSocketError() { return t_last_error; }

SocketHandle OpenSocket(bool datagram) {
    SocketHandle handle = NewSocket(datagram ? SOCK_DGRAM : SOCK_STREAM);
    if (handle == kInvalidSocket) return Failed(kInvalidSocket);
    return handle;
}

void CloseSocket(SocketHandle socket) {
    if (socket != kInvalidSocket) CloseHandle(socket);
}

int SetNonBlocking(SocketHandle socket, bool non_blocking) {
    if (SetBlockingMode(socket, non_blocking) != 0) return Failed(-1);
    return 0;
}

int SetReuseAddress(SocketHandle socket, bool on) { return SetFlag(socket, SOL_SOCKET, SO_REUSEADDR, on); }

int SetNoDelay(SocketHandle socket, bool on) { return SetFlag(socket, IPPROTO_TCP, TCP_NODELAY, on); }

int SetMulticastTtl(SocketHandle socket, int ttl) {
#if defined(_WIN32)
    const DWORD value = static_cast<DWORD>(ttl); // Windows reads a DWORD
#else
    const unsigned char value = static_cast<unsigned char>(ttl);
#endif
    return SetOption(socket, IPPROTO_IP, IP_MULTICAST_TTL, value);
}

int RaiseReceiveBuffer(SocketHandle socket, int bytes) {
    bool raised = false;
#ifdef SO_RCVBUFFORCE
    // Goes past net.core.rmem_max, for a process with CAP_NET_ADMIN only.
    raised = setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0;
#endif
    // Capped at net.core.rmem_max on Linux.
    if (!raised && SetOption(socket, SOL_SOCKET, SO_RCVBUF, bytes) != 0) return -1;
    int size = 0;
    AddressLength length = sizeof size;
    if (getsockopt(Native(socket), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char *>(&size), &length) != 0) {
        return Failed(-1);
    }
    return size;
}

int JoinGroup(SocketHandle socket, uint32_t group) { return Membership(socket, IP_ADD_MEMBERSHIP, group); }

int LeaveGroup(SocketHandle socket, uint32_t group) { return Membership(socket, IP_DROP_MEMBERSHIP, group); }

int BindAny(SocketHandle socket, uint16_t port) {
    sockaddr_in local = SocketAddress(INADDR_ANY, port);
    if (bind(Native(socket), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) return Failed(-1);
    return 0;
}

int Listen(SocketHandle socket, int backlog) {
    if (listen(Native(socket), backlog) != 0) return Failed(-1);
    return 0;
}

int Connect(SocketHandle socket, uint32_t address, uint16_t port) {
    if (address == INADDR_ANY) {
        SetErrorCode(kAddressNotAvailable);
        return Failed(-1);
    }
    sockaddr_in remote = SocketAddress(address, port);
    if (connect(Native(socket), reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0) {
        Failed(-1);
#if defined(_WIN32)
        // A connection under way on a non-blocking socket (EINPROGRESS on POSIX).
        if (t_last_error == SocketError::kTryAgain) t_last_error = SocketError::kInProgress;
#endif
        return -1;
    }
    return 0;
}

bool IsUnspecifiedAddress(const void *address) {
    const auto *any = static_cast<const sockaddr *>(address);
    if (any->sa_family == AF_INET)
        return static_cast<const sockaddr_in *>(address)->sin_addr.s_addr == htonl(INADDR_ANY);
    if (any->sa_family == AF_INET6)
        return IN6_IS_ADDR_UNSPECIFIED(&static_cast<const sockaddr_in6 *>(address)->sin6_addr);
    return false;
}

uint16_t BoundPort(SocketHandle socket) {
    sockaddr_in local{};
    AddressLength length = sizeof local;
    if (getsockname(Native(socket), reinterpret_cast<sockaddr *>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

long Send(SocketHandle socket, const void *data, size_t size) {
    auto sent = send(Native(socket), static_cast<const char *>(data), CallSize(size), kSendFlags);
    if (sent < 0) return Failed(-1L);
    return static_cast<long>(sent);
}

long SendTo(SocketHandle socket, const void *data, size_t size, uint32_t address, uint16_t port) {
    sockaddr_in remote = SocketAddress(address, port);
    auto sent = sendto(Native(socket), static_cast<const char *>(data), CallSize(size), kSendToFlags,
                       reinterpret_cast<const sockaddr *>(&remote), sizeof remote);
    if (sent < 0) return Failed(-1L);
    return static_cast<long>(sent);
}

long Receive(SocketHandle socket, void *buffer, size_t size) {
    if (ReceiveShut(socket)) return 0;
    auto received = recv(Native(socket), static_cast<char *>(buffer), CallSize(size), 0);
    if (received < 0) return Failed(-1L);
    return static_cast<long>(received);
}

long ReceiveFrom(SocketHandle socket, void *buffer, size_t size) {
    if (ReceiveShut(socket)) return 0;
    sockaddr_in sender{};
    AddressLength length = sizeof sender;
    auto received = recvfrom(Native(socket), static_cast<char *>(buffer), CallSize(size), 0,
                             reinterpret_cast<sockaddr *>(&sender), &length);
    if (received < 0) return Failed(-1L);
    return static_cast<long>(received);
}

void ShutdownReceive(SocketHandle socket) {
    if (socket != kInvalidSocket) EndReceiving(socket);
}

int WaitReadable(SocketHandle socket, int milliseconds) { return WaitFor(socket, false, milliseconds); }

int WaitWritable(SocketHandle socket, int milliseconds) { return WaitFor(socket, true, milliseconds); }

bool HostName(char (&name)[256]) {
    std::memset(name, 0, sizeof name);
    if (gethostname(name, sizeof name - 1) != 0) return false;
    name[sizeof name - 1] = '\0';
    return true;
}

bool ResolveIPv4(const char *name, std::vector<uint32_t> &addresses) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo *found = nullptr;
    if (name == nullptr || getaddrinfo(name, nullptr, &hints, &found) != 0) return false;
    addresses.clear();
    for (const addrinfo *entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr);
        addresses.push_back(ntohl(address->sin_addr.s_addr));
    }
    freeaddrinfo(found);
    return true;
}

} // namespace korvel::platform
