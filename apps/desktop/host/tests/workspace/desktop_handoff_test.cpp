/*
 * Tests the calls that hand a web address or a path to the desktop. The usual setup is a
 * TempFolder, a TestHost over it and a FakeOpener on the same folder. Results are read in two
 * places: the reply holds success or the error text, and the fake tells what was launched and with
 * which arguments.
 */
#include <gtest/gtest.h>

#include "lib/workspace/desktop_handoff.hpp"
#include "platform/fake_opener.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

TEST(OpenExternal, OpensOnlyHttpAddressesAsOneArgument) {
    TempFolder dir;
    TestHost host(dir.path());
    corvane::testing::FakeOpener opener(dir.path());
    // The scheme is matched as written: capital letters or a leading space already cause a
    // refusal, so nothing is lowercased or trimmed first.
    for (const char* refused : {"HTTPS://example.com", "ftp://example.com", "", " https://example.com",
                                "javascript:alert(1)", "file:///etc/passwd"}) {
        auto reply = open_external(host.ctx, refused);
        ASSERT_FALSE(reply.ok()) << refused;
        EXPECT_EQ(reply.error(), "only http(s) urls can be opened");
    }
    EXPECT_FALSE(opener.launched());

    // A shell would split this at & and run $(id); a one-element argument list equal to url shows
    // it arrives whole.
    const std::string url = "https://example.com/a?b=1&c='2'\"&d=$(id)";
    ASSERT_TRUE(open_external(host.ctx, url).ok());
    EXPECT_EQ(opener.next_launch(), std::vector<std::string>{url});
}

TEST(OpenPath, OpensAnExistingPathAndRefusesAMissingOne) {
    TempFolder dir;
    TestHost host(dir.path());
    corvane::testing::FakeOpener opener(dir.path());
    write_file(dir / "a & b.txt", "x");
    auto missing = open_path(host.ctx, dir / "missing.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "文件不存在");

    ASSERT_TRUE(open_path(host.ctx, dir / "a & b.txt").ok());
    EXPECT_EQ(opener.next_launch(), std::vector<std::string>{dir / "a & b.txt"});
}

TEST(RevealPath, BlankPathDoesNothing) {
    TempFolder dir;
    TestHost host(dir.path());
    corvane::testing::FakeOpener opener(dir.path());
    auto reply = reveal_path(host.ctx, "  \t ");
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply->is_null());
    EXPECT_FALSE(opener.launched());
}

TEST(DesktopHandoff, AMissingOpenerIsReportedWithTheSystemText) {
    TempFolder dir;
    TestHost host(dir.path());
    write_file(dir / "f", "x");
    // PATH is put back before the first ASSERT below, because a failing ASSERT leaves the test at
    // once and later tests would inherit the broken value.
    std::string saved_path = std::getenv("PATH");
    ::setenv("PATH", (dir / "nothing-here").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir / "no-bus").c_str(), 1);
    auto opened = open_path(host.ctx, dir / "f");
    auto external = open_external(host.ctx, "http://example.com");
    auto revealed = reveal_path(host.ctx, dir / "f");
    ::setenv("PATH", saved_path.c_str(), 1);
    ASSERT_FALSE(opened.ok() || external.ok() || revealed.ok());
    // The two path calls put their own prefix before the system text; open_external returns it
    // bare.
    EXPECT_EQ(opened.error(), "无法打开文件：No such file or directory (os error 2)");
    EXPECT_EQ(external.error(), "No such file or directory (os error 2)");
    EXPECT_EQ(revealed.error(), "无法打开文件管理器：No such file or directory (os error 2)");
}

}  // namespace
}  // namespace corvane::workspace
