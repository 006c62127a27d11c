#pragma once
// The page's end of the bridge: one call is the JSON text {"id", "name", "args"}; its one reply is
// {"id", "ok", "value"}. Host commands go to the dispatcher, "shell:" names to the shell operations.
#include <functional>
#include <string>

#include "lib/bridge/dispatcher.hpp"
#include "lib/shell/shell_operations.hpp"

namespace corvane::shell {

class PageBridge {
public:
    PageBridge(bridge::Dispatcher& commands, ShellOperations& shell) : commands_(commands), shell_(shell) {}

    /// `reply` is called exactly once, through the poster of the dispatcher or the shell operations.
    void handle(const std::string& text, std::function<void(std::string)> reply);

private:
    bridge::Dispatcher& commands_;
    ShellOperations& shell_;
};

}  // namespace corvane::shell
