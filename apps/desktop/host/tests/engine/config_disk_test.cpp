// The engine configuration on a full disk or a read-only data folder: the write fails with the
// system's text, which the commands return to the page, and the previous file stays whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_test_support.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/engine/engine_config.hpp"
#include "support/small_disk.hpp"

namespace corvane::engine {
namespace {

using corvane::testing::SmallDisk;
using testing::read_file;
using testing::write_file;

enum class Fault { Full, ReadOnly };

// `error` is compared whole, number included: 28 is ENOSPC and 30 is EROFS on Linux.
struct DiskCase {
    const char* name;
    Fault fault;
    std::string error;
};

class ConfigOnABrokenDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(ConfigOnABrokenDisk, FailsWithTheSystemsTextAndKeepsThePreviousFile) {
    SmallDisk disk;
    CORVANE_REQUIRE_SMALL_DISK(disk);
    AgentState agent;
    // The data folder lies on the small disk, so the merge command, which is given no path, works
    // on the same opencode/opencode.json that the direct calls name.
    HostContext ctx{agent, {disk / "home", disk / "data", "", ""}, "", "", {}};
    const std::string folder = disk / "data/opencode";
    const std::string file = folder + "/opencode.json";
    std::filesystem::create_directories(folder);
    // Written while the disk still works: the fault must come after this, or there would be no
    // previous file to compare with.
    ASSERT_TRUE(build_engine_config(file, {"k", "http://127.0.0.1:9/v1", "m1", {"m1", "m2"}}, "/key").ok());
    const std::string before = read_file(file);

    if (GetParam().fault == Fault::Full) {
        disk.fill();
    } else {
        ASSERT_TRUE(disk.make_read_only());
    }

    // The models differ from the first write (m3 for m1 and m2), so there is new content to store
    // and the call has to reach the broken disk.
    auto rebuilt = build_engine_config(file, {"k", "http://127.0.0.1:9/v1", "m3", {"m3"}}, "/key");
    ASSERT_FALSE(rebuilt.ok());
    EXPECT_EQ(rebuilt.error(), GetParam().error);
    // The patch adds a `plugin` member the file lacks. A patch that changed nothing would need no
    // write and could not show the fault.
    auto merged = bridge::invoke_now(ctx, "opencode_merge_config", {{"patch", {{"plugin", {"p"}}}}});
    EXPECT_FALSE(merged.ok);
    EXPECT_EQ(merged.value["message"], GetParam().error);

    EXPECT_EQ(read_file(file), before);
    // Listing only reads, so it works on a full or read-only disk too.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "opencode.json") << "no temporary file is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ConfigOnABrokenDisk,
                         ::testing::Values(DiskCase{"Full", Fault::Full, "No space left on device (os error 28)"},
                                           DiskCase{"ReadOnly", Fault::ReadOnly,
                                                    "Read-only file system (os error 30)"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::engine
