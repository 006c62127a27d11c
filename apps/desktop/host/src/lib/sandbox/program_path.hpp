#pragma once
// Where the host and the tool shell take the programs they start outside the sandbox (git, bwrap,
// the user's shell) from: the system's own folders, never a PATH folder a sandboxed command could
// have written a program of the same name into.
#include <optional>
#include <string>
#include <vector>

namespace corvane::sandbox {

/// /usr/local/bin, /usr/bin, /bin and their sbin neighbours, those that exist and that neither the
/// group nor others may write (nor any folder above them). Found once a run.
const std::vector<std::string>& system_program_folders();

/// The first executable regular file `name` in the system folders.
std::optional<std::string> find_system_program(const std::string& name);

/// What to start for `name`: found in the system folders; where the system has none of them (Windows)
/// the bare name, for the platform's own search; else the path in the first one, which fails as missing.
std::string system_program(const std::string& name);

/// Whether `program` (an absolute path) lies in one of the system folders.
bool in_system_folder(const std::string& program);

}  // namespace corvane::sandbox
