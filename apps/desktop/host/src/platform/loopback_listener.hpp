#pragma once
// A TCP listener on the loopback interface for one-off callbacks (browser sign-in). Only 127.0.0.1
// is bound, so nothing outside this machine can reach it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// One accepted connection; closed when destroyed.
class LoopbackConnection {
public:
    virtual ~LoopbackConnection() = default;
    /// One receive of at most `max_bytes`, waiting at most `timeout`. A failed or timed-out
    /// receive gives an empty text.
    virtual std::string receive_once(std::size_t max_bytes, std::chrono::milliseconds timeout) = 0;
    /// Sends everything, ignoring failures (the peer may have gone).
    virtual void send_all(std::string_view bytes) = 0;
};

/// Listens on 127.0.0.1 at a port chosen by the system; closed when destroyed.
class LoopbackListener {
public:
    virtual ~LoopbackListener() = default;
    virtual std::uint16_t port() const = 0;
    /// Waits up to `wait` for a connection; nullptr when none arrived in that time. Other failures
    /// carry the system's description.
    virtual Result<std::unique_ptr<LoopbackConnection>> accept_within(std::chrono::milliseconds wait) = 0;
};

/// Opens a non-blocking listener on "127.0.0.1:0". Failures carry the system's description.
Result<std::unique_ptr<LoopbackListener>> open_loopback_listener();

}  // namespace corvane::platform
