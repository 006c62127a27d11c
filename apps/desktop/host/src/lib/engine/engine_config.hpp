#pragma once
// The engine's configuration file "opencode.json": the host's four members written before every
// start, and the front end's additions merged in between.
#include <string>
#include <vector>

#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::engine {

struct EngineStart {
    std::string api_key;
    std::string base_url;
    std::string model;
    std::vector<std::string> models;
    /// The models of `models` that take images; the engine passes images only to these.
    std::vector<std::string> image_models;
};

inline constexpr const char* kConfigSchema = "https://opencode.ai/config.json";
inline constexpr const char* kInvalidConfig = "OpenCode 配置格式无效";

/// Rewrites the host's members ("$schema", "model", "permission", "provider") and keeps every
/// other member. Unreadable or unparsable content counts as {}; a non-object fails. The gateway
/// key is not written: the file names `key_file`, which the engine reads it from.
Result<void> build_engine_config(const std::string& config_file, const EngineStart& start, const std::string& key_file);

/// Paths of object members, outermost key first (["mcp", "docs"]).
using KeyPaths = std::vector<std::vector<std::string>>;

/// Removes the members at `remove`, then merges `patch` into the file's content (any value counts
/// as the base), in one write, and returns the result. A file that already holds the result is
/// not rewritten, so an empty patch reads the file.
Result<Json> merge_engine_config(const std::string& config_file, const Json& patch, const KeyPaths& remove = {});

/// Erases the member at `path`; a path that leads through a missing member or a non-object
/// changes nothing.
void remove_member(Json& base, const std::vector<std::string>& path);

/// Objects merge member by member; anything else replaces. A null member sets null, it does not
/// remove.
void deep_merge(Json& base, const Json& patch);

}  // namespace corvane::engine
