#pragma once
#include <string_view>

namespace corvane::engine {

/// Whether the UTF-8 text is empty or made only of Unicode white space (the White_Space
/// property). Invalid sequences count as not blank.
bool is_blank(std::string_view utf8);

}  // namespace corvane::engine
