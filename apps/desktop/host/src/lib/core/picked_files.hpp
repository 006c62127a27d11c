#pragma once
// Files the user picked in the system's file dialog. The page may read one of these wherever it
// lies: the user named it, not the page (nor a model's link), so the page cannot claim one.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace corvane {

class PickedFiles {
public:
    /// Kept by its real path at the time, so a link re-pointed later reaches nothing new.
    void remember(const std::string& path);
    /// Whether `path`'s real target is a file the user picked.
    bool holds(const std::string& path) const;

private:
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> real_paths_;
};

}  // namespace corvane
