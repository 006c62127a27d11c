#include "lib/engine/engine_config.hpp"

#include <algorithm>
#include <string_view>

#include "lib/engine/json_file.hpp"
#include "lib/engine/unicode_space.hpp"

namespace corvane::engine {
namespace {

Json model_entry(const std::string& id, bool images) {
    static const Json variants = {{"high", {{"reasoningEffort", "high"}}}, {"low", {{"reasoningEffort", "low"}}}};
    // The engine hands a model only the inputs it names; a model without images gets a note instead.
    Json input = images ? Json{"text", "image"} : Json{"text"};
    return {{"name", id}, {"variants", variants}, {"modalities", {{"input", input}, {"output", {"text"}}}}};
}

Json models_object(const EngineStart& start) {
    auto images = [&](const std::string& id) {
        return std::find(start.image_models.begin(), start.image_models.end(), id) != start.image_models.end();
    };
    Json models = Json::object();
    for (const auto& id : start.models) {
        // Ids keep their spaces as given; only blank ones are dropped.
        if (!is_blank(id)) models[id] = model_entry(id, images(id));
    }
    if (!models.contains(start.model)) models[start.model] = model_entry(start.model, images(start.model));
    return models;
}

}  // namespace

Result<void> build_engine_config(const std::string& config_file, const EngineStart& start,
                                 const std::string& key_file) {
    Json config = read_json_file(config_file).value_or(Json::object());
    if (!config.is_object()) return fail(kInvalidConfig);

    config["$schema"] = kConfigSchema;
    config["model"] = "vantorix/" + start.model;
    config["permission"] = {{"bash", "ask"}, {"edit", "ask"}, {"external_directory", "ask"}, {"webfetch", "ask"}};
    config["provider"] = {{"vantorix",
                           {{"models", models_object(start)},
                            {"name", "Vantorix"},
                            {"npm", "@ai-sdk/openai-compatible"},
                            // The key stays out of this file and out of the engine's environment, which every
                            // command the agent runs inherits: the engine reads it from the private key file each
                            // time it loads the configuration (once per project folder).
                            {"options", {{"apiKey", "{file:" + key_file + "}"}, {"baseURL", start.base_url}}}}}};
    return write_json_file(config_file, config);
}

void deep_merge(Json& base, const Json& patch) {
    if (base.is_object() && patch.is_object()) {
        // A key that base lacks is created as null by base[key], so the recursion takes the
        // replacing branch. {"a":{"x":1}} patched with {"a":{"y":2}} keeps x and gains y.
        for (const auto& [key, value] : patch.items()) deep_merge(base[key], value);
    } else {
        base = patch;
    }
}

void remove_member(Json& base, const std::vector<std::string>& path) {
    Json* at = &base;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (!at->is_object()) return;
        auto next = at->find(path[i]);
        if (next == at->end()) return;
        at = &*next;
    }
    if (!path.empty() && at->is_object()) at->erase(path.back());
}

Result<Json> merge_engine_config(const std::string& config_file, const Json& patch, const KeyPaths& remove) {
    const std::optional<Json> read = read_json_file(config_file);
    Json config = read.value_or(Json::object());
    // Removal comes first, so a member named in both is replaced, not merged: removing ["mcp",
    // "docs"] and patching it leaves only the patch's content there.
    for (const auto& path : remove) remove_member(config, path);
    deep_merge(config, patch);
    // When nothing could be read, the result is written even if it is {}.
    if (read && *read == config) return config;
    CORVANE_TRY_VOID(write_json_file(config_file, config));
    return config;
}

}  // namespace corvane::engine
