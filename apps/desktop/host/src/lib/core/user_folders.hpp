#pragma once
// Per-user folders the host writes into. Resolved once at start (platform/user_folders.hpp);
// tests build their own.
#include <string>

namespace corvane {

struct UserFolders {
    std::string home;       ///< the profile folder
    std::string app_data;   ///< per-user application data + the application id
    std::string documents;  ///< the documents folder; empty when unknown
    std::string downloads;  ///< the downloads folder; empty when unknown
    /// The user's private runtime folder (XDG_RUNTIME_DIR) + the application id, else a folder of
    /// the user's own in /dev/shm; empty when neither is there. Short-lived secrets go here, so
    /// they never reach a disk.
    std::string runtime;
    /// `runtime` lies where anyone may create names (/dev/shm): its name is this run's own and
    /// unpredictable, and others of this user's earlier runs may lie beside it.
    bool runtime_shared = false;
};

}  // namespace corvane
