#include "lib/sandbox/hidden_places.hpp"

#include <filesystem>

#include "lib/sandbox/sandbox_policy.hpp"

namespace corvane::sandbox {
namespace fs = std::filesystem;

Places record_places(const std::vector<std::string>& folders,
                     const std::function<std::optional<FileIdentity>(const std::string&)>& identity_of) {
    Places places;
    for (const auto& folder : folders) {
        const std::string canonical = canonical_folder(folder);
        // A folder that is not there yet is hidden by its name when it appears.
        if (!identity_of(canonical)) continue;
        for (fs::path at(canonical);; at = at.parent_path()) {
            if (auto identity = identity_of(at.string())) places.emplace(at.string(), *identity);
            if (!at.has_relative_path()) break;
        }
    }
    return places;
}

}  // namespace corvane::sandbox
