#pragma once
// A session bus of a test's own (Linux): dbus-daemon on a socket in a temporary folder, made this
// process's session bus while it runs (and ended with it), and the GLib main-context pump the tests wait with.
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/process.hpp"
#include "support/temp_files.hpp"

namespace corvane::testing {

/// Runs the default main context until `done` holds or `within` has passed; whether it holds.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done() && std::chrono::steady_clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class PrivateBus {
public:
    PrivateBus() {
        const std::string socket = root_ / "bus";
        platform::SpawnOptions options;
        options.argv = {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket};
        options.die_with_host = true;
        auto bus = platform::spawn(options);
        if (!bus) {
            error_ = bus.error();
            return;
        }
        bus_ = std::move(*bus);
        if (!pump_until([&] { return std::filesystem::exists(socket); })) {
            error_ = "the bus did not start";
            return;
        }
        address_ = "unix:path=" + socket;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }

    ~PrivateBus() {
        if (!bus_) return;
        (void)bus_->kill();
        (void)bus_->wait();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    /// "" when the bus did not start; `error()` says why.
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

private:
    TempFolder root_;
    std::unique_ptr<ChildProcess> bus_;
    std::string address_;
    std::string error_;
};

}  // namespace corvane::testing
