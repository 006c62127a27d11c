#pragma once
// Per-user folders the host writes into. Resolved once at start; tests build their own.
#include <string>

namespace corvane::platform {

struct UserFolders {
    std::string home;       ///< the profile folder
    std::string app_data;   ///< per-user application data + "com.vantorix.corvane"
    std::string documents;  ///< the documents folder; empty when unknown
    std::string downloads;  ///< the downloads folder; empty when unknown
};

/// Reads the folders of the user running the host.
UserFolders detect_user_folders();

}  // namespace corvane::platform
