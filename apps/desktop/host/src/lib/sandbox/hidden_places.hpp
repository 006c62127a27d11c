#pragma once
// Where the hidden folders were when the app started, by what they are (device and file number),
// so a folder moved since is still found and hidden, whatever its name is now.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::sandbox {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// Folder path → its identity: each hidden folder that exists, and every folder above it.
using Places = std::map<std::string, FileIdentity>;

/// Records `folders` and their parents with `identity_of` (which does not follow a final link).
Places record_places(const std::vector<std::string>& folders,
                     const std::function<std::optional<FileIdentity>(const std::string&)>& identity_of);

}  // namespace corvane::sandbox
