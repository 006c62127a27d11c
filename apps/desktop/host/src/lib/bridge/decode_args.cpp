#include <string>

#include "lib/bridge/command_table.hpp"
#include "lib/core/base64.hpp"

namespace corvane::bridge {
namespace {

// Describes a JSON value the way the decoder's messages name it: `invalid type: string "x", expected a sequence`.
// These reasons repeat word for word the decoder the bridge's callers were first written against,
// so a reply reads as it always has; nothing decides on them (callers decide on INVALID_ARGS), and
// the bridge and engine tests pin them only so that the wording cannot drift unnoticed.
std::string describe(const Json& value) {
    // dump() writes the value as JSON, so strings arrive quoted and escaped, and 1.0 reads as
    // floating point `1.0` where 1 reads as integer `1`. Arrays and objects are named by kind
    // only, without their content.
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            return "string " + value.dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

Error invalid_type(const Json& value, const char* expected) {
    return fail("invalid type: " + describe(value) + ", expected " + expected);
}

std::string decoding_error(const CommandEntry& entry, const std::string& key, const std::string& reason) {
    return "invalid args `" + key + "` for command `" + entry.name + "`: " + reason;
}

Result<std::string> decode_string(const Json& value) {
    if (!value.is_string()) return invalid_type(value, "a string");
    return value.get<std::string>();
}

// An empty array gives an empty list. One item that is not a string fails the whole list, and the
// message names that item's value but not its position.
Result<std::vector<std::string>> decode_string_list(const Json& value) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<std::string> list;
    for (const Json& item : value) {
        CORVANE_TRY(std::string text, decode_string(item));
        list.push_back(std::move(text));
    }
    return list;
}

Result<std::uint64_t> decode_id(const Json& value) {
    // The unsigned test comes first because is_number_integer is true for unsigned values too, and
    // reading 9223372036854775808 as int64 would turn it negative. The signed branch serves
    // non-negative numbers stored as signed and gives -1 its own message.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0) return static_cast<std::uint64_t>(number);
        return fail("invalid value: integer `" + value.dump() + "`, expected u64");
    }
    return invalid_type(value, "u64");
}

// Order and repeated names are kept, since the pairs go into a vector and not a map.
Result<HeaderList> decode_header_list(const Json& value) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    HeaderList headers;
    for (const Json& pair : value) {
        if (!pair.is_array()) return invalid_type(pair, "a tuple of size 2");
        // The size is checked before pair[0] and pair[1] are read, as indexing a const array past
        // its end is undefined. ["a"] fails with: invalid length 1, expected a tuple of size 2.
        if (pair.size() != 2) {
            return fail("invalid length " + std::to_string(pair.size()) + ", expected a tuple of size 2");
        }
        CORVANE_TRY(std::string name, decode_string(pair[0]));
        CORVANE_TRY(std::string text, decode_string(pair[1]));
        headers.emplace_back(std::move(name), std::move(text));
    }
    return headers;
}

// Null means no bytes were given, while "" is still handed to base64_decode. The error text leaves
// out the string itself.
Result<std::optional<std::string>> decode_base64(const Json& value) {
    if (value.is_null()) return std::optional<std::string>();
    CORVANE_TRY(std::string text, decode_string(value));
    auto bytes = base64_decode(text);
    if (!bytes) return fail("invalid value: a string that is not base64, expected base64 bytes");
    return bytes;
}

Result<std::optional<std::string>> decode_optional_string(const Json& value) {
    if (value.is_null()) return std::optional<std::string>();
    CORVANE_TRY(std::string text, decode_string(value));
    return std::optional<std::string>(std::move(text));
}

// Only null and real booleans pass; 0, 1 and "true" are type errors.
Result<bool> decode_bool(const Json& value) {
    if (value.is_null()) return false;
    if (!value.is_boolean()) return invalid_type(value, "a boolean");
    return value.get<bool>();
}

Result<KeyPaths> decode_key_paths(const Json& value) {
    if (value.is_null()) return KeyPaths{};
    if (!value.is_array()) return invalid_type(value, "a sequence");
    KeyPaths paths;
    for (const Json& item : value) {
        CORVANE_TRY(std::vector<std::string> path, decode_string_list(item));
        // An empty outer list is fine and means no paths, but [[]] is refused, because a path
        // without keys names no member.
        if (path.empty()) return fail("invalid length 0, expected a non-empty key path");
        paths.push_back(std::move(path));
    }
    return paths;
}

// Moves a decoder's result into ArgValue, or passes its error on unchanged. T has to be one of the
// variant's alternatives, since the accessors later ask for exactly that type.
template <typename T>
Result<ArgValue> widen(Result<T> result) {
    if (!result) return std::move(result).take_error();
    return ArgValue(std::move(result).value());
}

Result<ArgValue> decode_value(ArgType type, const Json& value) {
    switch (type) {
        case ArgType::String:
            return widen(decode_string(value));
        case ArgType::StringList:
            return widen(decode_string_list(value));
        case ArgType::AnyJson:
            return ArgValue(value);
        case ArgType::Id:
            return widen(decode_id(value));
        case ArgType::HeaderList:
            return widen(decode_header_list(value));
        case ArgType::OptionalBase64:
            return widen(decode_base64(value));
        case ArgType::OptionalBool:
            return widen(decode_bool(value));
        case ArgType::OptionalString:
            return widen(decode_optional_string(value));
        case ArgType::OptionalKeyPaths:
            return widen(decode_key_paths(value));
        case ArgType::OptionalStringList:
            if (value.is_null()) return ArgValue(std::vector<std::string>{});
            return widen(decode_string_list(value));
    }
    return fail("unknown argument type");
}

}  // namespace

bool is_optional(ArgType type) {
    return type == ArgType::OptionalBase64 || type == ArgType::OptionalBool || type == ArgType::OptionalString ||
           type == ArgType::OptionalKeyPaths || type == ArgType::OptionalStringList;
}

// For all the accessors, a key the entry does not declare throws std::out_of_range and a different
// type throws std::bad_variant_access. The returned references live as long as this object.
const std::string& DecodedArgs::str(const std::string& key) const { return std::get<std::string>(values_.at(key)); }
const std::vector<std::string>& DecodedArgs::strings(const std::string& key) const {
    return std::get<std::vector<std::string>>(values_.at(key));
}
const Json& DecodedArgs::json(const std::string& key) const { return std::get<Json>(values_.at(key)); }
std::uint64_t DecodedArgs::id(const std::string& key) const { return std::get<std::uint64_t>(values_.at(key)); }
const HeaderList& DecodedArgs::headers(const std::string& key) const { return std::get<HeaderList>(values_.at(key)); }
const std::optional<std::string>& DecodedArgs::bytes(const std::string& key) const {
    return std::get<std::optional<std::string>>(values_.at(key));
}
// Reads the same variant alternative as bytes(), so mixing up the two accessors would not throw.
const std::optional<std::string>& DecodedArgs::maybe_str(const std::string& key) const {
    return std::get<std::optional<std::string>>(values_.at(key));
}
bool DecodedArgs::flag(const std::string& key) const { return std::get<bool>(values_.at(key)); }
const KeyPaths& DecodedArgs::key_paths(const std::string& key) const { return std::get<KeyPaths>(values_.at(key)); }

Result<DecodedArgs> decode_args(const CommandEntry& entry, const Json& args) {
    static const Json kAbsent;  // an optional key that is missing reads as null
    DecodedArgs decoded;
    for (const ArgEntry& arg : entry.args) {
        const bool present = args.is_object() && args.contains(arg.key);
        if (!present && !is_optional(arg.type)) {
            return fail(kInvalidArgs,
                        decoding_error(entry, arg.key,
                                       std::string("command ") + entry.name + " missing required key " + arg.key));
        }
        auto value = decode_value(arg.type, present ? args.at(arg.key) : kAbsent);
        if (!value) return fail(kInvalidArgs, decoding_error(entry, arg.key, value.error()));
        decoded.values_.emplace(arg.key, std::move(value).value());
    }
    return decoded;
}

}  // namespace corvane::bridge
