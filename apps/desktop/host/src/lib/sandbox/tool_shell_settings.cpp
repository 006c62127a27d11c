/*
 * Turns the tool shell's settings into JSON and back. The two directions must agree on key names
 * and value shapes, because the reader drops what it does not recognise and falls back to
 * defaults. Only text that is not an object, or a shell that is not an absolute path, makes
 * reading fail.
 */
#include "lib/sandbox/tool_shell_settings.hpp"

namespace corvane::sandbox {
namespace {

// A missing key or a non-array gives an empty list, and items of other types are dropped: ["a", 1,
// "b"] becomes "a", "b".
std::vector<std::string> strings_of(const Json& json, const char* key) {
    std::vector<std::string> out;
    auto it = json.find(key);
    if (it == json.end() || !it->is_array()) return out;
    for (const auto& item : *it) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

std::string string_of(const Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Json settings_to_json(const ToolShellSettings& s) {
    Json json = {{"hide", s.hide},       {"home", s.home},          {"policy_file", s.policy_file},
                 {"protect", s.protect}, {"real_shell", s.real_shell}, {"program_folders", s.program_folders}};
    // These three keys are left out when unset or false; the reader then keeps the struct's
    // defaults, so nothing is lost.
    if (s.unavailable) json["unavailable"] = *s.unavailable;
    if (s.user_namespace) json["user_namespace"] = true;
    if (s.without_socket_scope) json["without_socket_scope"] = true;
    Json places = Json::object();
    for (const auto& [path, id] : s.places) places[path] = Json::array({id.device, id.inode});
    json["places"] = places;
    return json;
}

Result<ToolShellSettings> parse_settings(const std::string& text) {
    Json json = Json::parse(text, nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which is no object either,
    // so this one test covers both cases.
    if (!json.is_object()) return fail("sandbox settings are not a JSON object");
    ToolShellSettings s;
    s.policy_file = string_of(json, "policy_file");
    s.real_shell = string_of(json, "real_shell");
    s.home = string_of(json, "home");
    s.hide = strings_of(json, "hide");
    s.protect = strings_of(json, "protect");
    s.program_folders = strings_of(json, "program_folders");
    if (auto it = json.find("places"); it != json.end() && it->is_object()) {
        for (const auto& [path, id] : it->items()) {
            // A place must be exactly [device, inode], both unsigned: [5, 120] is kept, while [5]
            // or [5, -1] is skipped without affecting the other places.
            if (id.is_array() && id.size() == 2 && id[0].is_number_unsigned() && id[1].is_number_unsigned()) {
                s.places[path] = FileIdentity{id[0].get<std::uint64_t>(), id[1].get<std::uint64_t>()};
            }
        }
    }
    if (auto it = json.find("unavailable"); it != json.end() && it->is_string()) s.unavailable = it->get<std::string>();
    if (auto it = json.find("without_socket_scope"); it != json.end() && it->is_boolean()) {
        s.without_socket_scope = it->get<bool>();
    }
    if (auto it = json.find("user_namespace"); it != json.end() && it->is_boolean()) s.user_namespace = it->get<bool>();
    // The empty test comes first because `front()` on an empty string is undefined.
    if (s.real_shell.empty() || s.real_shell.front() != '/') return fail("sandbox settings name no shell");
    return s;
}

}  // namespace corvane::sandbox
