#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "lib/core/app_identity.hpp"
#include "platform/user_folders.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {
namespace {

std::string known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) folder = narrow(path);
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace

UserFolders detect_user_folders() {
    UserFolders folders;
    folders.home = known_folder(FOLDERID_Profile);
    folders.documents = known_folder(FOLDERID_Documents);
    folders.downloads = known_folder(FOLDERID_Downloads);
    if (std::string roaming = known_folder(FOLDERID_RoamingAppData); !roaming.empty())
        folders.app_data = roaming + "\\" + kIdentifier;
    // Windows has no per-user folder that lives in memory alone: short-lived secrets go to the
    // app data folder's private files (owner-only access) instead.
    return folders;
}

}  // namespace corvane::platform
