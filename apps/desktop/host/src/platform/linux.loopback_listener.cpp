/*
 * Opens a TCP listener on the IPv4 loopback address at a port the kernel picks, and hands out its
 * connections for timed reads and blocking writes. The listener waits with poll before it accepts,
 * so a caller can wait in short slices and do other work in between. Listener and connection each
 * own their descriptor through a Socket member, which closes it on destruction.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/loopback_listener.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

// Sole owner of a descriptor; copying is deleted because a second owner would close the same
// number again, perhaps after the system had reused it.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

Error os_error(int code) { return fail(describe_os_error(code)); }

class PosixConnection final : public LoopbackConnection {
public:
    explicit PosixConnection(int fd) : socket_(fd) {}

    // This body runs before the socket_ member is destroyed, so the shutdown comes ahead of the
    // close.
    ~PosixConnection() override {
        // Tell the peer we are done before closing, so it sees the whole answer.
        ::shutdown(socket_.get(), SHUT_WR);
    }

    // Returns what a single recv delivers, which may be less than max_bytes. A time-out, the
    // peer's end of stream and an error all give an empty string, so the caller cannot tell them
    // apart.
    std::string receive_once(std::size_t max_bytes, std::chrono::milliseconds timeout) override {
        timeval tv{};
        // 1500 ms becomes 1 s and 500000 µs. A timeout of zero sets both fields to zero, which the
        // socket option takes as waiting without limit.
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        if (::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return {};
        std::string buffer(max_bytes, '\0');
        ssize_t got;
        do {
            got = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return {};
        buffer.resize(static_cast<std::size_t>(got));
        return buffer;
    }

    // One send may take only part of the bytes, so the loop drops what went out and continues with
    // the rest. If the peer is gone it stops without telling the caller.
    void send_all(std::string_view bytes) override {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL: a peer that already left must not raise SIGPIPE in the host.
            ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

private:
    Socket socket_;
};

class PosixListener final : public LoopbackListener {
public:
    PosixListener(int fd, std::uint16_t port) : socket_(fd), port_(port) {}

    std::uint16_t port() const override { return port_; }

    // A null connection is not an error: it means that nobody connected in time, a signal cut the
    // wait short, or the client left again. A negative wait makes poll wait without limit.
    Result<std::unique_ptr<LoopbackConnection>> accept_within(std::chrono::milliseconds wait) override {
        pollfd entry{socket_.get(), POLLIN, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) return os_error(errno);
        if (ready <= 0) return std::unique_ptr<LoopbackConnection>();
        // The accepted socket is blocking (SOCK_NONBLOCK is not passed); reads use a time-out instead.
        int fd = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // A client can vanish between poll and accept4. Since the listening socket is
            // non-blocking, accept4 then returns one of these codes instead of hanging until the
            // next client.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                return std::unique_ptr<LoopbackConnection>();
            return os_error(errno);
        }
        return std::unique_ptr<LoopbackConnection>(std::make_unique<PosixConnection>(fd));
    }

private:
    Socket socket_;
    std::uint16_t port_;
};

}  // namespace

Result<std::unique_ptr<LoopbackListener>> open_loopback_listener() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return os_error(errno);
    // Closes the descriptor on each error return below, until release() passes it to the listener.
    Socket guard(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port at bind; getsockname reads the choice back, in
    // network byte order.
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return os_error(errno);
    if (::listen(fd, SOMAXCONN) != 0) return os_error(errno);
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return os_error(errno);
    std::uint16_t port = ntohs(address.sin_port);
    return std::unique_ptr<LoopbackListener>(std::make_unique<PosixListener>(guard.release(), port));
}

}  // namespace corvane::platform
