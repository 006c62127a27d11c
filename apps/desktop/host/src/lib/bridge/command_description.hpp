#pragma once
// The command tables as data: what `--describe-commands` prints and the front end's check reads.
#include <span>

#include "lib/bridge/command_table.hpp"
#include "lib/core/json.hpp"

namespace corvane::bridge {

/// {"commands": [{"name", "runs", "args": [{"key", "type", "optional"}]}]}: the host's table, then
/// `window_shell_table`, each in its own order.
Json describe_commands(std::span<const CommandEntry> window_shell_table = {});

}  // namespace corvane::bridge
