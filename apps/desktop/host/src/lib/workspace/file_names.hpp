#pragma once
// Turns a user-given name into a safe single file or folder name.
#include <string>

namespace corvane::workspace {

/// Trims surrounding white space, turns every character other than an ASCII letter, digit, "-",
/// "." or "_" into one "-", and answers "corvane" for an empty name or one made only of dots
/// (which would address the folder itself or its parent).
std::string sanitise_file_name(const std::string& name);

}  // namespace corvane::workspace
