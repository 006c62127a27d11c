/*
 * Tests the JSON event that describes files dropped on the window. One list of paths goes into
 * dropped_files_event, and the parsed result is compared with a list of expected entries built
 * beside it. Order counts in that comparison, so a path and its entry must be added at the same
 * position in both lists.
 */
#include "lib/workspace/dropped_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/core/json.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(DroppedFiles, TheEventDescribesEachPathForTheComposersLimits) {
    TempFolder dir;
    write_file(dir / "notes.txt", "hello");
    // The explicit length keeps the zero byte, which would otherwise end the string after "a"; it
    // is what makes this file binary.
    write_file(dir / "blob.bin", std::string("a\0b", 3));
    write_file(dir / "folder/inside.txt", "x");
    // An image by its bytes whatever its name; through a link it is not one.
    write_file(dir / "shot.bin", std::string("GIF89a\x01\0\x01\0", 10));
    const std::string missing = dir / "gone.txt";
    std::vector<std::string> dropped = {dir / "notes.txt", dir / "blob.bin", dir / "folder", dir / "shot.bin"};
    Json expected = {
        {{"path", dir / "notes.txt"}, {"folder", false}, {"size", 5}, {"binary", false}},
        {{"path", dir / "blob.bin"}, {"folder", false}, {"size", 3}, {"binary", true}},
        {{"path", dir / "folder"}, {"folder", true}, {"size", 0}, {"binary", false}},
        {{"path", dir / "shot.bin"}, {"folder", false}, {"size", 10}, {"binary", true}, {"image", "image/gif"}},
    };
    // Windows under Wine makes no symbolic links; the link case is the platforms' that do.
    std::error_code no_links;
    // The error_code overload reports a failure instead of throwing, so the test goes on without
    // the link entry.
    std::filesystem::create_symlink(dir / "shot.bin", dir / "link.gif", no_links);
    if (!no_links) {
        dropped.push_back(dir / "link.gif");
        expected.push_back({{"path", dir / "link.gif"}, {"folder", false}, {"size", 10}, {"binary", true}});
    }
    dropped.push_back(missing);
    // An unreadable path stays in the event, but without folder, size or binary.
    expected.push_back({{"path", missing}, {"unreadable", true}});
    const Json event = Json::parse(dropped_files_event(dropped));
    EXPECT_EQ(event["event"], "files-dropped");
    EXPECT_EQ(event["detail"]["files"], expected);
}

}  // namespace
}  // namespace corvane::workspace
