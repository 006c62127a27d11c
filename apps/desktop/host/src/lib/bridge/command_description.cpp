/*
 * Turns command tables into plain JSON, so that a reader outside the host can compare its calls
 * with them. describe_commands walks the host's table and then the one it is given, describe makes
 * one object of each entry, and two small functions map the enum values to the words in the
 * output. Handlers are left out, and no command is run.
 */
#include "lib/bridge/command_description.hpp"

namespace corvane::bridge {
namespace {

// The JSON the page sends; whether it may leave the key out is said beside it.
const char* type_name(ArgType type) {
    // Without a default case, a compiler that warns about switches can point out an enumerator
    // added without a word here.
    switch (type) {
        case ArgType::String:
        case ArgType::OptionalString:
            return "string";
        case ArgType::StringList:
        case ArgType::OptionalStringList:
            return "strings";
        case ArgType::AnyJson:
            return "json";
        case ArgType::Id:
            return "id";
        case ArgType::HeaderList:
            return "headers";
        case ArgType::OptionalBase64:
            return "base64";
        case ArgType::OptionalBool:
            return "bool";
        case ArgType::OptionalKeyPaths:
            return "keyPaths";
    }
    return "unknown";
}

const char* runs_name(Runs runs) {
    switch (runs) {
        case Runs::Sync:
            return "sync";
        case Runs::Workspace:
            return "workspace";
        case Runs::Async:
            return "async";
        case Runs::OnCaller:
            return "onCaller";
    }
    return "unknown";
}

Json describe(const CommandEntry& entry) {
    // Starts as an array, so a command without arguments, such as opencode_stop, is written with
    // [] and not null.
    Json args = Json::array();
    for (const ArgEntry& arg : entry.args) {
        args.push_back({{"key", arg.key}, {"type", type_name(arg.type)}, {"optional", is_optional(arg.type)}});
    }
    return {{"name", entry.name}, {"runs", runs_name(entry.runs)}, {"args", std::move(args)}};
}

}  // namespace

Json describe_commands(std::span<const CommandEntry> window_shell_table) {
    Json commands = Json::array();
    for (const CommandEntry& entry : command_table()) commands.push_back(describe(entry));
    for (const CommandEntry& entry : window_shell_table) commands.push_back(describe(entry));
    return {{"commands", std::move(commands)}};
}

}  // namespace corvane::bridge
