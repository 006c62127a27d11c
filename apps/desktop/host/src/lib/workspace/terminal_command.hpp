#pragma once
// Bodies of run_command and stop_command: the commands of the panel's terminal.
#include <cstddef>
#include <optional>
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// Bytes of each output stream run_command keeps; the reply says "truncated" when it cut one.
inline constexpr std::size_t kCommandOutputLimit = std::size_t{1024} * 1024;

/// Runs `command` through the system's command interpreter ("/bin/sh -c", "cmd /C") in `path`. With
/// an `id`, stop_command can end it meanwhile.
Result<Json> run_command(HostContext& ctx, const std::string& path, const std::string& command,
                         const std::optional<std::string>& id = std::nullopt);
/// Ends the command running under `id` and all it started; true when one was running.
Result<Json> stop_command(HostContext& ctx, const std::string& id);

}  // namespace corvane::workspace
