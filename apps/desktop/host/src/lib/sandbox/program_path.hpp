#pragma once
// Finding a program on the PATH the way a shell does, for the host and the tool shell alike.
#include <optional>
#include <string>

namespace corvane::sandbox {

/// The first executable regular file `name` in the folders of `path_variable` (":"-separated);
/// a missing PATH searches the usual system folders.
std::optional<std::string> find_program(const std::string& name, const char* path_variable);

}  // namespace corvane::sandbox
