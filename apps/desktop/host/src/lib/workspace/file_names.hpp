#pragma once
// Turns a user-given name into a safe single file or folder name: exported sessions and skill
// folders take the name the user typed, in any script.
#include <cstddef>
#include <string>

namespace corvane::workspace {

/// Longest name sanitise_file_name gives, in bytes: below the file systems' 255, with room for
/// the " (2)" a taken name gets.
inline constexpr std::size_t kMaxFileNameBytes = 240;

/// Keeps letters, digits, marks, symbols and blanks of any script. Turns into "-" only what a
/// file system or the shell cannot take: path separators, control and direction-changing
/// characters, and the characters Windows refuses (< > : " | ? *). Drops surrounding white
/// space, leading dots (no hidden files) and trailing dots; puts "_" before a name Windows
/// reserves (CON, NUL, COM1...); cuts the part before the extension to kMaxFileNameBytes, never
/// inside a character. An empty result is "corvane".
std::string sanitise_file_name(const std::string& name);

}  // namespace corvane::workspace
