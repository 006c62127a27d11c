#include <string>

#include "lib/bridge/command_table.hpp"

namespace corvane::bridge {
namespace {

// Describes a JSON value the way the decoder's messages name it: `invalid type: string "x", expected a sequence`.
std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer: return "integer `" + value.dump() + "`";
        case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::string: return "string " + value.dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

std::string invalid_type(const Json& value, const char* expected) {
    return "invalid type: " + describe(value) + ", expected " + expected;
}

std::string decoding_error(const CommandSpec& spec, const std::string& key, const std::string& reason) {
    return "invalid args `" + key + "` for command `" + spec.name + "`: " + reason;
}

}  // namespace

const std::string& DecodedArgs::str(const std::string& key) const { return strings_.at(key); }
const std::vector<std::string>& DecodedArgs::strings(const std::string& key) const { return lists_.at(key); }
const Json& DecodedArgs::json(const std::string& key) const { return values_.at(key); }

Result<DecodedArgs> decode_args(const CommandSpec& spec, const Json& args) {
    DecodedArgs decoded;
    for (const ArgSpec& arg : spec.args) {
        const bool present = args.is_object() && args.contains(arg.key);
        if (!present) {
            return fail(decoding_error(spec, arg.key,
                                       std::string("command ") + spec.name + " missing required key " + arg.key));
        }
        const Json& value = args.at(arg.key);
        switch (arg.type) {
            case ArgType::String:
                if (!value.is_string()) return fail(decoding_error(spec, arg.key, invalid_type(value, "a string")));
                decoded.strings_[arg.key] = value.get<std::string>();
                break;
            case ArgType::StringList: {
                if (!value.is_array()) return fail(decoding_error(spec, arg.key, invalid_type(value, "a sequence")));
                std::vector<std::string> list;
                for (const Json& item : value) {
                    if (!item.is_string()) return fail(decoding_error(spec, arg.key, invalid_type(item, "a string")));
                    list.push_back(item.get<std::string>());
                }
                decoded.lists_[arg.key] = std::move(list);
                break;
            }
            case ArgType::AnyJson:
                decoded.values_[arg.key] = value;
                break;
        }
    }
    return decoded;
}

std::string not_found_text(const std::string& name) { return "Command " + name + " not found"; }

}  // namespace corvane::bridge
