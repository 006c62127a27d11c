// Against real sockets of this process and of other processes.
#include "platform/listener_owner.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/loopback_listener.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

// A listening socket on `family`'s loopback address at a port the system picks; -1 on failure.
int listen_on_loopback(int family, std::uint16_t& port) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed storage leaves the port at 0, which asks the system to pick a free one.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_addr = in6addr_loopback;
        length = sizeof *address;
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *address;
    }
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    // getsockname overwrites storage with the address actually bound, and that is where the chosen
    // port is read from below.
    if (fd < 0 || ::bind(fd, address, length) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, address, &length) != 0) {
        return -1;
    }
    // The port is stored in network byte order; ntohs turns it into the number the owner lookup is
    // asked about.
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                    : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

Result<ListenerOwner> owner(std::uint16_t port, int pid) { return loopback_listener_owner(port, pid); }

// Asks about listeners of this process, of a forked child and of a process without one, then ends
// them step by step to see the answer change from Process or Other to None.
TEST(ListenerOwner, TellsTheListeningProcessFromAnyOther) {
    const int self = ::getpid();
    auto mine = open_loopback_listener();
    ASSERT_TRUE(mine.ok()) << mine.error();
    const std::uint16_t port = (*mine)->port();
    std::uint16_t port6 = 0;
    const int fd6 = listen_on_loopback(AF_INET6, port6);
    ASSERT_GE(fd6, 0) << "no IPv6 loopback";

    // A live process that holds no listener, for the case where the port is in use but not by the
    // one asked about.
    auto sleeper = spawn({.argv = {"sleep", "60"}});
    ASSERT_TRUE(sleeper.ok());
    const int other = (*sleeper)->pid();

    // Another process holding its own listener: it reports its port and waits to be killed.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child leaves only through _exit or a signal, so it never runs the rest of the test or
    // the parent's exit handlers. Pausing forever keeps its listener open until the SIGKILL below.
    if (holder == 0) {
        std::uint16_t held = 0;
        if (listen_on_loopback(AF_INET, held) < 0) ::_exit(1);
        if (::write(channel[1], &held, sizeof held) != sizeof held) ::_exit(1);
        for (;;) ::pause();
    }
    std::uint16_t held = 0;
    // Blocks until the child has written its port, which it does only after listen succeeded, so
    // the listener exists before the cases run.
    ASSERT_EQ(::read(channel[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));

    struct Case {
        std::uint16_t port;
        int pid;
        ListenerOwner expected;
        const char* what;
    };
    for (const Case& c : {
             Case{port, self, ListenerOwner::Process, "this process's IPv4 listener"},
             Case{port6, self, ListenerOwner::Process, "this process's IPv6 listener"},
             Case{port, other, ListenerOwner::Other, "asked about a process without it"},
             Case{held, holder, ListenerOwner::Process, "another process's listener, asked about that one"},
             Case{held, self, ListenerOwner::Other, "another process's listener, asked about this one"},
         }) {
        auto answer = owner(c.port, c.pid);
        ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error();
        EXPECT_EQ(*answer, c.expected) << c.what;
    }

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    (void)(*sleeper)->kill();
    (void)(*sleeper)->wait();
    // The child has been killed and reaped, so the system has closed its socket and nobody listens
    // on held any more.
    EXPECT_EQ(*owner(held, holder), ListenerOwner::None) << "its listener ended with it";
    // The sleeper is gone too, but this process still listens on port, so the answer is Other and
    // not None.
    EXPECT_EQ(*owner(port, other), ListenerOwner::Other) << "a process that is gone owns nothing";
    mine->reset();
    ::close(fd6);
    ::close(channel[0]);
    ::close(channel[1]);
    // This relies on the child being dead as well: fork gave it copies of this process's sockets,
    // and a surviving copy would keep the port listening after the reset.
    EXPECT_EQ(*owner(port, self), ListenerOwner::None) << "closed";
}

}  // namespace
}  // namespace corvane::platform
