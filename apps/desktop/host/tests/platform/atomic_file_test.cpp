#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_files.hpp"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesOrCreatesTheWholeFileAndLeavesNothingBeside) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file yet
        FileAccess access;
    };
    for (const Case c : {Case{"new.json", nullptr, FileAccess::KeepExisting},
                         Case{"old.json", "an older and much longer content", FileAccess::KeepExisting},
                         Case{"secret", "old secret", FileAccess::OwnerOnly}}) {
        testing::TempFolder folder;
        const std::string path = folder / c.name;
        if (c.before) testing::write_file(path, c.before);
        ASSERT_TRUE(replace_file_atomically(path, "{\n  \"a\": 1\n}", c.access).ok()) << c.name;
        EXPECT_EQ(testing::read_file(path), "{\n  \"a\": 1\n}") << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.str()), fs::directory_iterator()), 1) << c.name;
    }
}

TEST(AtomicFile, AMissingFolderFailsWithTheSystemsText) {
    testing::TempFolder folder;
    auto written = replace_file_atomically(folder / "missing/file", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("(os error "), std::string::npos) << written.error();
}

}  // namespace
}  // namespace corvane::platform
