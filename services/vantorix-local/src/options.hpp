#pragma once
#include <string>
#include <vector>

#include "http/context.hpp"

namespace vx {

enum class Command { serve, add_user, help };

struct Options {
    Command command = Command::serve;
    ServiceConfig service;
    std::string email;  // for add_user
};

/// Parses the command line; false with `error` set when it cannot be understood.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error);
const char* usage_text();

}  // namespace vx
