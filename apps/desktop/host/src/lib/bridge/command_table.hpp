#pragma once
// The fixed table of named commands the front end may call: argument keys and types in
// decoding order, whether the body runs on a worker, and the body itself.
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::bridge {

enum class ArgType { String, StringList, AnyJson };
enum class Runs { Sync, Async };

struct ArgSpec {
    const char* key;
    ArgType type;
};

/// Arguments after decoding: every key of the entry present with its declared type.
class DecodedArgs {
public:
    const std::string& str(const std::string& key) const;
    const std::vector<std::string>& strings(const std::string& key) const;
    const Json& json(const std::string& key) const;

private:
    friend Result<DecodedArgs> decode_args(const struct CommandSpec&, const Json&);
    std::map<std::string, std::string> strings_;
    std::map<std::string, std::vector<std::string>> lists_;
    std::map<std::string, Json> values_;
};

struct CommandSpec {
    const char* name;
    std::vector<ArgSpec> args;
    Runs runs;
    std::function<Result<Json>(HostContext&, const DecodedArgs&)> body;
};

/// All commands, in a fixed order.
std::span<const CommandSpec> command_table();

/// Exact, case-sensitive lookup; nullptr when absent.
const CommandSpec* find_command(const std::string& name);

/// Decodes in the table's order; the first missing or mistyped key ends with its error text.
Result<DecodedArgs> decode_args(const CommandSpec& spec, const Json& args);

/// "Command NAME not found".
std::string not_found_text(const std::string& name);

}  // namespace corvane::bridge
