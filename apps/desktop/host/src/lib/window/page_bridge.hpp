#pragma once
// The page's end of the bridge: one call is the JSON text {"id", "name", "args"}; its one reply is
// {"id", "ok", "value"}. Every name goes to the dispatcher, the "shell:" ones included.
#include <functional>
#include <string>

#include "lib/bridge/dispatcher.hpp"

namespace corvane::window {

/// The code of a call that is not {"id", "name", "args"} or nests too deep to read.
inline constexpr const char* kMalformedCall = "MALFORMED_CALL";

class PageBridge {
public:
    explicit PageBridge(bridge::Dispatcher& commands) : commands_(commands) {}

    /// `reply` is called exactly once, through the dispatcher's poster.
    void handle(const std::string& text, std::function<void(std::string)> reply);

private:
    bridge::Dispatcher& commands_;
};

}  // namespace corvane::window
