#include "lib/workspace/dropped_files.hpp"

#include <gtest/gtest.h>

#include "lib/core/json.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(DroppedFiles, TheEventDescribesEachPathForTheComposersLimits) {
    TempFolder dir;
    write_file(dir / "notes.txt", "hello");
    write_file(dir / "blob.bin", std::string("a\0b", 3));
    write_file(dir / "folder/inside.txt", "x");
    const std::string missing = dir / "gone.txt";
    const Json event = Json::parse(dropped_files_event({dir / "notes.txt", dir / "blob.bin", dir / "folder", missing}));
    EXPECT_EQ(event["event"], "files-dropped");
    const Json expected = {
        {{"path", dir / "notes.txt"}, {"folder", false}, {"size", 5}, {"binary", false}},
        {{"path", dir / "blob.bin"}, {"folder", false}, {"size", 3}, {"binary", true}},
        {{"path", dir / "folder"}, {"folder", true}, {"size", 0}, {"binary", false}},
        {{"path", missing}, {"unreadable", true}},
    };
    EXPECT_EQ(event["detail"]["files"], expected);
}

}  // namespace
}  // namespace corvane::workspace
