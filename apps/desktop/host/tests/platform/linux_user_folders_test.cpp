#include "platform/user_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/private_folder.hpp"
#include "support/temp_files.hpp"

namespace corvane::platform {
namespace {

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? (void)::setenv(name, value, 1) : (void)::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? (void)::setenv(name_, old_->c_str(), 1) : (void)::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The gateway key goes to the runtime folder; without one (no session manager), to a folder of
// the user's own in /dev/shm, never to the disk where it would outlive a killed host.
TEST(UserFolders, ShortLivedSecretsGoToMemory) {
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(detect_user_folders().runtime, "/run/user/4242/com.vantorix.corvane");
        EXPECT_FALSE(detect_user_folders().runtime_shared);
    }
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
    // Another user who takes the name a run would use, as a file or a folder of theirs, takes
    // nothing: each run's name is its own and cannot be guessed, and stays in memory.
    const std::string predictable = "/dev/shm/com.vantorix.corvane-" + std::to_string(::getuid());
    std::filesystem::remove_all(predictable);
    corvane::testing::write_file(predictable, "squatted");
    const UserFolders first = detect_user_folders();
    const UserFolders second = detect_user_folders();
    std::filesystem::remove(predictable);
    EXPECT_TRUE(first.runtime_shared);
    EXPECT_TRUE(first.runtime.starts_with(predictable + "-")) << first.runtime;
    EXPECT_EQ(first.runtime.size(), predictable.size() + 1 + 24) << first.runtime;
    EXPECT_NE(first.runtime, second.runtime);
    EXPECT_FALSE(std::filesystem::exists(first.runtime)) << "made only when a key is written";
}

// A folder found in the key folder's place that another user made stays theirs whatever its
// mode: it is refused, even by root, who could otherwise make it private and write in it.
TEST(PrivateFolder, AFolderOfAnotherUserIsRefused) {
    corvane::testing::TempFolder dir;
    std::string foreign = dir / "squatted";
    std::filesystem::create_directory(foreign);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    } else {
        foreign = "/";
    }
    auto refused = make_folder_private(foreign);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("属于其他用户"), std::string::npos) << refused.error();
    EXPECT_TRUE(make_folder_private(dir.str()).ok());
}

}  // namespace
}  // namespace corvane::platform
