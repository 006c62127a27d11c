#include "platform/user_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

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
    }
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(detect_user_folders().runtime, "/dev/shm/com.vantorix.corvane-" + std::to_string(::getuid()));
}

}  // namespace
}  // namespace corvane::platform
