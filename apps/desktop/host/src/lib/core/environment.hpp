#pragma once
// The process's environment, read in one place. Most settings treat an empty value as unset; a
// switch is on when set to anything but "0".
#include <optional>
#include <string>

namespace corvane {

/// The variable's value, empty ones included; nullopt when it is not set.
std::optional<std::string> environment_variable(const char* name);

/// The variable's value; "" when it is unset or empty.
std::string environment_text(const char* name);

/// The first of the spellings that is set and not empty ("no_proxy", then "NO_PROXY"); "" if none.
std::string environment_text(const char* lower, const char* upper);

/// Set, not empty and not "0".
bool environment_switch(const char* name);

}  // namespace corvane
