#include "lib/workspace/path_containment.hpp"

#include <algorithm>

namespace corvane::workspace {

namespace fs = std::filesystem;

bool resolves_inside(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    fs::path real_inner = fs::weakly_canonical(inner, error);
    if (error) return false;
    fs::path real_outer = fs::canonical(outer, error);
    if (error) return false;
    // Compared element by element, so "/work/a" is not inside "/work/ab".
    auto [end, _] = std::mismatch(real_outer.begin(), real_outer.end(), real_inner.begin(), real_inner.end());
    return end == real_outer.end();
}

}  // namespace corvane::workspace
