#pragma once
// Where the running executable lives: the engine is looked for beside it.
#include <string>

namespace corvane::platform {

/// The running executable's own path, or empty when it cannot be determined.
std::string executable_path();

/// The folder of the running executable, or empty when it cannot be determined.
std::string executable_dir();

}  // namespace corvane::platform
