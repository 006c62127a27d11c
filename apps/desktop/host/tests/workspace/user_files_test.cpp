#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/workspace/file_names.hpp"
#include "lib/workspace/workspace_commands.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(SanitiseFileName, KeepsSafeAsciiAndReplacesTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"session-1_a.md", "session-1_a.md"},
        {"  my notes  ", "my-notes"},
        {"会话导出", "----"},
        {"a/b\\c:d", "a-b-c-d"},
        {"😀.json", "-.json"},
        {"", "corvane"},
        {" \t\xE3\x80\x80 ", "corvane"},
        {".", "corvane"},
        {"..", "corvane"},
        {" ... ", "corvane"},
        {"../x", "..-x"},
        {".hidden", ".hidden"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(sanitise_file_name(name), safe) << name;
}

TEST(SaveSessionFile, WritesIntoDownloadsOrTheHomeFolder) {
    TempFolder dir;
    TestHost with_downloads(dir.path(), "", dir / "Downloads");
    auto path = save_session_file(with_downloads.ctx, "导出 1.md", "第一\n");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, dir / "Downloads/---1.md");
    EXPECT_EQ(read_all(dir / "Downloads/---1.md"), "第一\n");

    // The same name again replaces the whole file; dots alone never address a folder.
    ASSERT_TRUE(save_session_file(with_downloads.ctx, "导出 1.md", "2").ok());
    EXPECT_EQ(read_all(dir / "Downloads/---1.md"), "2");
    EXPECT_EQ(*save_session_file(with_downloads.ctx, "..", "x"), dir / "Downloads/corvane");

    TestHost without_downloads(dir.path());
    EXPECT_EQ(*save_session_file(without_downloads.ctx, "", "y"), dir / "corvane");
    EXPECT_EQ(read_all(dir / "corvane"), "y");
}

TEST(SaveSessionFile, ReportsAWriteFailure) {
    TempFolder dir;
    TestHost host(dir.path(), "", dir / "Downloads");
    std::filesystem::create_directories(dir / "Downloads/taken");
    auto path = save_session_file(host.ctx, "taken", "x");
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error(), "无法写入文件：Is a directory (os error 21)");
}

TEST(InstallSkill, WritesSkillMdUnderTheHomeFolder) {
    TempFolder dir;
    TestHost host(dir.path());
    auto path = install_skill(host.ctx, " 代码 review ", "---\nname: x\n---\n");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, dir / ".agents/skills/---review/SKILL.md");
    EXPECT_EQ(read_all(dir / ".agents/skills/---review/SKILL.md"), "---\nname: x\n---\n");
    EXPECT_EQ(*install_skill(host.ctx, ".", "y"), dir / ".agents/skills/corvane/SKILL.md");
}

TEST(DefaultWorkspace, CreatesCorvaneInTheDocumentsFolder) {
    TempFolder dir;
    TestHost xdg(dir.path(), dir / "文档");
    EXPECT_EQ(*default_workspace(xdg.ctx), dir / "文档/Corvane");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "文档/Corvane"));

    TestHost plain(dir.path());
    EXPECT_EQ(*default_workspace(plain.ctx), dir / "Documents/Corvane");

    testing::write_file(dir / "blocked", "x");
    TestHost blocked(dir.path(), dir / "blocked");
    auto failed = default_workspace(blocked.ctx);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "无法创建默认项目：Not a directory (os error 20)");
}

}  // namespace
}  // namespace corvane::workspace
