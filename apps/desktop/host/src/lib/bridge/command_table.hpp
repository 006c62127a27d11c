#pragma once
// The fixed tables of named commands the front end may call: argument keys and types in
// decoding order, where the body starts, and the body itself. The host's commands are one table;
// the window shell's ("shell:" names) are a second one, read by the same decoder and answered by
// the same dispatcher.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::bridge {

enum class ArgType {
    String,
    StringList,
    AnyJson,
    /// An unsigned integer naming something the host handed out earlier (a request, a body).
    Id,
    /// [[name, value], ...] with string names and values.
    HeaderList,
    /// Base64 text decoded to bytes; absent or null is nothing.
    OptionalBase64,
    /// Absent or null is false.
    OptionalBool,
    /// Absent or null is nothing.
    OptionalString,
    /// [["key", "key", ...], ...]: paths of object members; absent or null is none.
    OptionalKeyPaths,
    /// Absent or null is the empty list.
    OptionalStringList,
};

/// Whether an absent key (or null) reads as the type's empty value instead of failing the call.
bool is_optional(ArgType type);

/// Where a body starts. Sync bodies run one at a time on the command thread, in arrival order;
/// Workspace ones likewise on a thread of their own, so a slow git run or file never holds the
/// command thread; Async ones on a worker of their own; OnCaller ones at once on the calling
/// thread (the UI thread in the app), for window operations and for steps that must not queue
/// behind a slow command.
enum class Runs { Sync, Workspace, Async, OnCaller };

struct ArgEntry {
    const char* key;
    ArgType type;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;
using KeyPaths = std::vector<std::vector<std::string>>;
/// One decoded argument, by its ArgType in declaration order.
using ArgValue = std::variant<std::string, std::vector<std::string>, Json, std::uint64_t, HeaderList,
                              std::optional<std::string>, bool, KeyPaths>;

/// Arguments after decoding: every key of the entry present with its declared type.
class DecodedArgs {
public:
    const std::string& str(const std::string& key) const;
    const std::vector<std::string>& strings(const std::string& key) const;
    const Json& json(const std::string& key) const;
    std::uint64_t id(const std::string& key) const;
    const HeaderList& headers(const std::string& key) const;
    const std::optional<std::string>& bytes(const std::string& key) const;
    bool flag(const std::string& key) const;
    /// An OptionalString argument.
    const std::optional<std::string>& maybe_str(const std::string& key) const;
    const KeyPaths& key_paths(const std::string& key) const;

private:
    friend Result<DecodedArgs> decode_args(const struct CommandEntry&, const Json&);
    std::map<std::string, ArgValue> values_;
};

/// Answers a command that replies later: called exactly once, from any thread.
using Reply = std::function<void(Result<Json>)>;
/// A body that answers by returning.
using ValueBody = std::function<Result<Json>(HostContext&, const DecodedArgs&)>;
/// A body that answers through `reply`, once its work (a transfer, a dialog) is over.
using CallbackBody = std::function<void(HostContext&, const DecodedArgs&, Reply)>;

struct CommandEntry {
    const char* name;
    std::vector<ArgEntry> args;
    Runs runs;
    std::variant<ValueBody, CallbackBody> body;
};

/// The host's commands, in a fixed order.
std::span<const CommandEntry> command_table();

/// Exact, case-sensitive lookup in the host's table; nullptr when absent.
const CommandEntry* find_command(const std::string& name);
/// The same in another table.
const CommandEntry* find_command(const std::string& name, std::span<const CommandEntry> table);

/// Decodes in the table's order; the first missing or mistyped key ends with its error text.
Result<DecodedArgs> decode_args(const CommandEntry& entry, const Json& args);

// Codes of the bridge's own failures.
inline constexpr const char* kCommandNotFound = "COMMAND_NOT_FOUND";
inline constexpr const char* kNotOffered = "COMMAND_NOT_OFFERED";
inline constexpr const char* kInvalidArgs = "INVALID_ARGS";
inline constexpr const char* kNoWindow = "NO_WINDOW";
/// A body threw: a fault of the host's, not of the call.
inline constexpr const char* kUnexpected = "UNEXPECTED";

/// "Command NAME not found".
std::string not_found_text(const std::string& name);

/// Whether the name belongs to the window shell ("shell:..."); those the shell table lacks are
/// refused rather than unknown.
bool is_window_shell_name(const std::string& name);

/// "Command NAME is not offered by the window shell": the shell's table is all it offers the page.
std::string not_offered_text(const std::string& name);

/// A window operation asked for where no window is (the headless runner): NO_WINDOW.
Error needs_window(const std::string& name);

}  // namespace corvane::bridge
