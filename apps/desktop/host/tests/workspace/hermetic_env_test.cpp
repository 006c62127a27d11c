// Points HOME and the XDG folders of every workspace test at a private folder, so neither the
// user's git configuration nor their real folders take part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/platform_expect.hpp"
#include "support/temp_files.hpp"

namespace {

using corvane::testing::set_env;

class HermeticEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<corvane::testing::TempFolder>("corvane-home-");
        set_env("HOME", home_->str().c_str());
        set_env("XDG_CONFIG_HOME", (*home_ / ".config").c_str());
        set_env("XDG_DATA_HOME", (*home_ / ".local/share").c_str());
        set_env("GIT_CONFIG_NOSYSTEM", "1");
        set_env("GIT_AUTHOR_NAME", "t");
        set_env("GIT_AUTHOR_EMAIL", "t@example.com");
        set_env("GIT_COMMITTER_NAME", "t");
        set_env("GIT_COMMITTER_EMAIL", "t@example.com");
    }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<corvane::testing::TempFolder> home_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HermeticEnvironment);

TEST(HermeticEnvironment, HomeIsPrivate) {
    EXPECT_NE(std::string(std::getenv("HOME")).find("corvane-home-"), std::string::npos);
}

}  // namespace
