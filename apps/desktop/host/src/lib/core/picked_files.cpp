/*
 * Both methods reduce a path to its canonical form, links resolved, so different spellings of one
 * file match in the set.
 */
#include "lib/core/picked_files.hpp"

#include "lib/core/file_path.hpp"

namespace corvane {

void PickedFiles::remember(const std::string& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(utf8_path(path), error);
    // canonical() needs the file to exist; a path that does not resolve is dropped silently.
    if (error) return;
    std::lock_guard lock(mutex_);
    real_paths_.insert(std::move(real));
}

bool PickedFiles::holds(const std::string& path) const {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(utf8_path(path), error);
    if (error) return false;
    std::lock_guard lock(mutex_);
    return real_paths_.contains(real);
}

}  // namespace corvane
