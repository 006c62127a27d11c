// The sign-in listener's request reader: any request bytes give a query of valid UTF-8 without
// blanks, any lookup gives valid UTF-8, and a value encoded the way a browser encodes it decodes
// back to itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz_support.hpp"
#include "lib/signin/callback_request.hpp"

using namespace corvane;
using corvane::fuzz::valid_utf8;

namespace {

std::string percent_encode(const std::string& value, bool plus_for_space) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ' && plus_for_space) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(16);
    const bool plus_for_space = input.ConsumeBool();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        std::string key = input.ConsumeRandomLengthString(16);
        std::string value = input.ConsumeRandomLengthString(64);
        pairs.emplace_back(std::move(key), std::move(value));
    }
    const std::string request = input.ConsumeRemainingBytesAsString();

    const std::string query = signin::request_query(request);
    FUZZ_CHECK(valid_utf8(query));
    FUZZ_CHECK(query.find_first_of(" \t\r\n\f\v") == std::string::npos);
    if (auto value = signin::query_value(query, name)) FUZZ_CHECK(valid_utf8(*value));

    // Keys go in raw (the reader compares them raw), so they must not hold the separators.
    std::string built;
    for (const auto& [key, value] : pairs) {
        if (key.find_first_of("&=") != std::string::npos) return 0;
        built += (built.empty() ? "" : "&") + key + "=" + percent_encode(value, plus_for_space);
    }
    for (const auto& [key, value] : pairs) {
        const std::string* first = nullptr;
        for (const auto& [other_key, other_value] : pairs)
            if (other_key == key && !first) first = &other_value;
        auto found = signin::query_value(built, key);
        FUZZ_CHECK(found.has_value());
        if (valid_utf8(*first)) FUZZ_CHECK(*found == *first);
    }
    // The same query arrives whole inside a browser's request line (a browser sends no blanks).
    if (!built.empty() && valid_utf8(built) && built.find_first_of(" \t\r\n\f\v") == std::string::npos) {
        FUZZ_CHECK(signin::request_query("GET /callback?" + built + " HTTP/1.1\r\nHost: x\r\n\r\n") == built);
    }
    return 0;
}
