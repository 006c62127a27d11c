// vantorix-local: a local stand-in for the Vantorix account service and model gateway.
#include <signal.h>

#include <iostream>
#include <mutex>
#include <thread>

#include "http/service.hpp"
#include "options.hpp"

namespace {

// Returns 2 for input the user can correct and 1 for a failure of the service, the same split as
// in main and serve.
int add_user(const vx::Options& options) {
    const std::string email = vx::normalize_email(options.email);
    if (email.empty()) {
        std::cerr << "invalid e-mail address: " << options.email << "\n";
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    // Input with CRLF line ends leaves a '\r' after getline, which would otherwise become part of
    // the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.size() < 8) {
        std::cerr << "password must have at least 8 characters\n";
        return 2;
    }
    std::string error;
    vx::SystemClock clock;
    // Used here for its storage; bind is not called, so no port is taken.
    auto service = vx::Service::create(
        options.service, clock, [](const std::string&) {}, &error);
    if (!service) {
        std::cerr << "vantorix-local: " << error << "\n";
        return 1;
    }
    auto hash = vx::hash_password(password);
    if (!hash) {
        std::cerr << "password hashing failed\n";
        return 1;
    }
    const auto user = service->context().accounts.set_password(email, *hash);
    std::cout << "user " << user.email << " (id " << user.id << ") can now sign in with a password\n";
    return 0;
}

int serve(const vx::Options& options) {
    // Signals go to one waiting thread so the server stops cleanly on Ctrl-C or SIGTERM.
    sigset_t signals;
    // Blocked before the service and the waiter thread are created, because new threads inherit
    // the mask. Otherwise a signal could reach a thread that does not wait for it and end the
    // process by its default action.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::mutex out_mutex;
    // The lock keeps lines whole when threads announce at once, and endl flushes so that a reader
    // on a pipe sees each line immediately.
    auto announce = [&out_mutex](const std::string& line) {
        std::lock_guard guard(out_mutex);
        std::cout << line << std::endl;
    };
    std::string error;
    vx::SystemClock clock;
    auto service = vx::Service::create(options.service, clock, announce, &error);
    if (!service || !service->bind(&error)) {
        std::cerr << "vantorix-local: " << error << "\n";
        return 1;
    }
    // The origin is fixed by bind, so with port 0 the chosen port is known only from here. It goes
    // to stdout, while diagnostics go to stderr.
    announce(service->origin());
    std::cerr << "vantorix-local: data in " << options.service.data_dir.string() << ", gateway at " << service->origin()
              << "/v1\n";
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        service->stop();
    });
    service->run();
    // If run returned without a signal, the waiter is still in sigwait and join would hang; this
    // wakes it. If a signal already did, the extra one is blocked and has no effect.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    vx::Options options;
    std::string error;
    if (!vx::parse_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "vantorix-local: " << error << "\n" << vx::usage_text();
        return 2;
    }
    switch (options.command) {
        case vx::Command::help:
            std::cout << vx::usage_text();
            return 0;
        case vx::Command::add_user:
            return add_user(options);
        case vx::Command::serve:
            return serve(options);
    }
    return 0;
}
