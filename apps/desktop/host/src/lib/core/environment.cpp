#include "lib/core/environment.hpp"

#include <cstdlib>

namespace corvane {

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string environment_text(const char* name) { return environment_variable(name).value_or(""); }

std::string environment_text(const char* lower, const char* upper) {
    std::string value = environment_text(lower);
    return value.empty() ? environment_text(upper) : value;
}

bool environment_switch(const char* name) {
    const std::string value = environment_text(name);
    return !value.empty() && value != "0";
}

}  // namespace corvane
