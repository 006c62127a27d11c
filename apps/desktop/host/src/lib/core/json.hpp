#pragma once
// Host JSON values. nlohmann's default object is a std::map, so keys come out in ascending
// byte order, which the files and replies rely on.
#include <nlohmann/json.hpp>

namespace corvane {
using Json = nlohmann::json;
}
