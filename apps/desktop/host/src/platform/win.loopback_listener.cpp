// The loopback listener over Winsock. The listening socket is taken for exclusive use, so no other
// program can bind the same port and take the callback meant for the host.
#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <ws2tcpip.h>

#include <mutex>
#include <utility>

#include "platform/loopback_listener.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

Error socket_error() { return fail(describe_os_error(::WSAGetLastError())); }

// Runs WSAStartup once per process, however many listeners are opened or threads call this. The
// result stays in a static, so a failed first start is reported again to later callers without
// another try.
Result<void> start_winsock() {
    static std::once_flag once;
    static int started = 0;
    std::call_once(once, [] {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    // WSAStartup returns its error code directly; WSAGetLastError can't be relied on before
    // Winsock has started.
    if (started != 0) return fail(describe_os_error(started));
    return {};
}

// Sole owner of one socket handle, closed on destruction. Copying is deleted because two owners
// would close the same handle twice.
class Socket {
public:
    explicit Socket(SOCKET s) : s_(s) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
    }
    SOCKET get() const { return s_; }
    // Gives the handle up to the caller and leaves INVALID_SOCKET behind, so the destructor then
    // closes nothing.
    SOCKET release() { return std::exchange(s_, INVALID_SOCKET); }

private:
    SOCKET s_;
};

class WinConnection final : public LoopbackConnection {
public:
    explicit WinConnection(SOCKET s) : socket_(s) {}

    ~WinConnection() override {
        // Tell the peer we are done before closing, so it sees the whole answer.
        ::shutdown(socket_.get(), SD_SEND);
    }

    // Makes a single recv, so the result may be only part of what the peer sends. Empty stands
    // alike for a time-out, an error and a peer that has closed its side.
    std::string receive_once(std::size_t max_bytes, std::chrono::milliseconds timeout) override {
        // Winsock takes this time-out as a DWORD of milliseconds, where 0 means no limit.
        DWORD ms = static_cast<DWORD>(timeout.count());
        if (::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms) != 0)
            return {};
        std::string buffer(max_bytes, '\0');
        int got = ::recv(socket_.get(), buffer.data(), static_cast<int>(buffer.size()), 0);
        if (got <= 0) return {};
        buffer.resize(static_cast<std::size_t>(got));
        return buffer;
    }

    // One send may take only part of the bytes, so the rest is offered again. A failure ends the
    // loop silently, as the method has no result to report it in.
    void send_all(std::string_view bytes) override {
        while (!bytes.empty()) {
            int sent = ::send(socket_.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

private:
    Socket socket_;
};

class WinListener final : public LoopbackListener {
public:
    WinListener(SOCKET s, std::uint16_t port) : socket_(s), port_(port) {}

    std::uint16_t port() const override { return port_; }

    // Waits for one connection. A null pointer means none came in time, which is not an error, so
    // the caller can simply call again.
    Result<std::unique_ptr<LoopbackConnection>> accept_within(std::chrono::milliseconds wait) override {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(socket_.get(), &ready);
        timeval tv{};
        // select wants whole seconds and the remainder in microseconds: 2500 ms becomes 2 and
        // 500000.
        tv.tv_sec = static_cast<long>(wait.count() / 1000);
        tv.tv_usec = static_cast<long>((wait.count() % 1000) * 1000);
        int n = ::select(0, &ready, nullptr, nullptr, &tv);
        if (n == SOCKET_ERROR) return socket_error();
        if (n == 0) return std::unique_ptr<LoopbackConnection>();
        SOCKET s = ::accept(socket_.get(), nullptr, nullptr);
        if (s == INVALID_SOCKET) {
            int code = ::WSAGetLastError();
            // The client can give up between select and accept. As the listener is non-blocking,
            // accept then returns at once, and this counts as no connection.
            if (code == WSAEWOULDBLOCK || code == WSAECONNRESET) return std::unique_ptr<LoopbackConnection>();
            return fail(describe_os_error(code));
        }
        // An accepted socket inherits the listener's non-blocking mode; reads use a time-out instead.
        u_long blocking = 0;
        ::ioctlsocket(s, FIONBIO, &blocking);
        ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        return std::unique_ptr<LoopbackConnection>(std::make_unique<WinConnection>(s));
    }

private:
    Socket socket_;
    std::uint16_t port_;
};

}  // namespace

Result<std::unique_ptr<LoopbackListener>> open_loopback_listener() {
    CORVANE_TRY_VOID(start_winsock());
    SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return socket_error();
    // Closes the socket on each early return below. The error is read before the guard runs, so
    // closing can't change its code.
    Socket guard(s);
    BOOL exclusive = TRUE;
    if (::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive) !=
        0) {
        return socket_error();
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back after the bind.
    address.sin_port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return socket_error();
    if (::listen(s, SOMAXCONN) != 0) return socket_error();
    int length = sizeof address;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return socket_error();
    u_long non_blocking = 1;
    if (::ioctlsocket(s, FIONBIO, &non_blocking) != 0) return socket_error();
    std::uint16_t port = ntohs(address.sin_port);
    // The listener takes the socket over from the guard here, once nothing more can fail in setup.
    return std::unique_ptr<LoopbackListener>(std::make_unique<WinListener>(guard.release(), port));
}

}  // namespace corvane::platform
