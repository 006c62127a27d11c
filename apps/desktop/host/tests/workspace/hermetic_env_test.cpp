// Points HOME and the XDG folders of every workspace test at a private folder, so neither the
// user's git configuration nor their real folders take part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class HermeticEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-home-XXXXXX").string();
        home_ = ::mkdtemp(pattern.data());
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_AUTHOR_NAME", "t", 1);
        ::setenv("GIT_AUTHOR_EMAIL", "t@example.com", 1);
        ::setenv("GIT_COMMITTER_NAME", "t", 1);
        ::setenv("GIT_COMMITTER_EMAIL", "t@example.com", 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

private:
    std::string home_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HermeticEnvironment);

TEST(HermeticEnvironment, HomeIsPrivate) {
    EXPECT_NE(std::string(std::getenv("HOME")).find("corvane-home-"), std::string::npos);
}

}  // namespace
