#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "lib/workspace/file_names.hpp"
#include "lib/workspace/user_files.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;

// A folder that exists but takes no new file, whoever asks: the kernel's process folder. Wine
// shows the Unix root as drive Z:, so a Windows build there reaches it too; a real Windows has
// none (an administrator may write anywhere).
std::optional<std::string> folder_refusing_new_files() {
#ifdef _WIN32
    if (!std::filesystem::is_directory("Z:\\proc\\self")) return std::nullopt;
    return "Z:\\proc";
#else
    return "/proc";
#endif
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// One rule for exported sessions and skill folders: letters of any script stay; only what a file
// system or the shell cannot take is cleaned.
TEST(SanitiseFileName, KeepsEveryScriptAndCleansOnlyWhatANameCannotHold) {
    const std::string long_chinese = [] {
        std::string text;
        for (int i = 0; i < 100; ++i) text += "汉";  // 300 bytes
        return text;
    }();
    const std::pair<std::string, std::string> cases[] = {
        {"session-1_a.md", "session-1_a.md"},
        {"  my notes  ", "my notes"},
        {"导出-会话.json", "导出-会话.json"},
        {"整理周报", "整理周报"},
        {"代码 review v2", "代码 review v2"},
        {"😀.json", "😀.json"},
        {"Ünïcödé ελληνικά русский العربية", "Ünïcödé ελληνικά русский العربية"},
        {"a/b\\c:d", "a-b-c-d"},
        {"<a>|\"b\"?*", "-a---b---"},
        {"line\nbreak\ttab\x7f", "line-break-tab-"},
        {"a\xc2\x85next\xe2\x80\xaegnp.exe", "a-next-gnp.exe"},
        {"", "corvane"},
        {" \t\xE3\x80\x80 ", "corvane"},
        {".", "corvane"},
        {"..", "corvane"},
        {" ... ", "corvane"},
        {"../x", "-x"},
        {".hidden", "hidden"},
        {"..bashrc", "bashrc"},
        {"notes. . ", "notes"},
        {"con", "_con"},
        {"NUL.txt", "_NUL.txt"},
        {"com1.json", "_com1.json"},
        {"console", "console"},
        {std::string(300, 'a') + ".json", std::string(kMaxFileNameBytes - 5, 'a') + ".json"},
        // Cut at a character boundary: 79 whole characters of three bytes, then the extension.
        {long_chinese + ".md", long_chinese.substr(0, 237) + ".md"},
        {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(sanitise_file_name(name), safe) << name;
        EXPECT_LE(sanitise_file_name(name).size(), kMaxFileNameBytes) << name;
    }
}

TEST(SaveSessionFile, WritesIntoDownloadsOrTheHomeFolder) {
    TempFolder dir;
    TestHost with_downloads(dir.path(), "", dir / "Downloads");
    auto path = save_session_file(with_downloads.ctx, "导出-会话.json", "第一\n");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, dir / "Downloads/导出-会话.json");
    EXPECT_EQ(read_all(dir / "Downloads/导出-会话.json"), "第一\n");

    // The same name again never replaces the user's file; dots alone never address a folder.
    EXPECT_EQ(*save_session_file(with_downloads.ctx, "导出-会话.json", "2"), dir / "Downloads/导出-会话 (2).json");
    EXPECT_EQ(*save_session_file(with_downloads.ctx, "导出-会话.json", "3"), dir / "Downloads/导出-会话 (3).json");
    EXPECT_EQ(read_all(dir / "Downloads/导出-会话.json"), "第一\n");
    EXPECT_EQ(read_all(dir / "Downloads/导出-会话 (2).json"), "2");
    EXPECT_EQ(*save_session_file(with_downloads.ctx, "..", "x"), dir / "Downloads/corvane");

    TestHost without_downloads(dir.path());
    EXPECT_EQ(*save_session_file(without_downloads.ctx, "", "y"), dir / "corvane");
    EXPECT_EQ(read_all(dir / "corvane"), "y");
}

TEST(SaveSessionFile, NeverWritesADotfile) {
    TempFolder dir;
    TestHost home_only(dir.path());
    testing::write_file(dir / ".bashrc", "mine");
    for (const auto& [name, saved_as] : {std::pair{".bashrc", "bashrc"}, {".profile", "profile"}, {" .ssh", "ssh"}}) {
        EXPECT_EQ(*save_session_file(home_only.ctx, name, "export"), dir / saved_as) << name;
    }
    EXPECT_EQ(read_all(dir / ".bashrc"), "mine");
    EXPECT_EQ(read_all(dir / "bashrc"), "export");
}

TEST(SaveSessionFile, NeverWritesThroughALink) {
    TempFolder dir;
    CORVANE_REQUIRE_SYMLINKS(dir.path());
    TestHost home_only(dir.path());
    testing::write_file(dir / ".bashrc", "mine");
    // A link under the chosen name is a taken name, not a door to its target.
    std::filesystem::create_symlink(dir / ".bashrc", dir / "notes");
    EXPECT_EQ(*save_session_file(home_only.ctx, "notes", "x"), dir / "notes (2)");
    EXPECT_EQ(read_all(dir / ".bashrc"), "mine");
}

TEST(SaveSessionFile, ReportsAWriteFailure) {
    TempFolder dir;
    TestHost host(dir.path(), "", dir / "Downloads");
    // A folder holding the name makes it taken, like a file.
    std::filesystem::create_directories(dir / "Downloads/taken");
    EXPECT_EQ(*save_session_file(host.ctx, "taken", "x"), dir / "Downloads/taken (2)");

    // A name too long for the file system is cut; a folder that takes no new file fails.
    EXPECT_EQ(*save_session_file(host.ctx, std::string(300, 'a'), "x"),
              dir / ("Downloads/" + std::string(kMaxFileNameBytes, 'a')));
    const auto refusing = folder_refusing_new_files();
    if (!refusing) GTEST_SKIP() << "no folder here refuses new files to this user";
    TestHost refused(dir.path(), "", *refusing);
    auto path = save_session_file(refused.ctx, "x", "x");
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error().rfind("无法写入文件：", 0), 0u) << path.error();
}

TEST(InstallSkill, WritesSkillMdUnderTheHomeFolder) {
    TempFolder dir;
    TestHost host(dir.path());
    auto path = install_skill(host.ctx, " 代码 review ", "---\nname: x\n---\n");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, dir / ".agents/skills/代码 review/SKILL.md");
    EXPECT_EQ(read_all(dir / ".agents/skills/代码 review/SKILL.md"), "---\nname: x\n---\n");
    for (const auto& [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"整理周报", "整理周报"}, {"周报 weekly", "周报 weekly"}, {"🚀 发布", "🚀 发布"}, {"a/b\\c", "a-b-c"}}) {
        EXPECT_EQ(*install_skill(host.ctx, name, "z"), dir / (".agents/skills/" + folder + "/SKILL.md")) << name;
    }
    // A second skill of the same name still asks first.
    EXPECT_EQ(install_skill(host.ctx, "整理周报", "again").error(),
              std::string(kSkillExists) + (dir / ".agents/skills/整理周报/SKILL.md"));
    EXPECT_EQ(*install_skill(host.ctx, ".", "y"), dir / ".agents/skills/corvane/SKILL.md");
}

TEST(InstallSkill, ReplacesAnExistingSkillOnlyWhenAskedTo) {
    TempFolder dir;
    TestHost host(dir.path());
    ASSERT_TRUE(install_skill(host.ctx, "pdf/tools", "first").ok());
    // Another name that sanitises to the same folder finds the first skill there.
    auto again = install_skill(host.ctx, "pdf:tools", "second");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), std::string(kSkillExists) + (dir / ".agents/skills/pdf-tools/SKILL.md"));
    EXPECT_EQ(again.failure().code, "SKILL_EXISTS");
    EXPECT_EQ(again.failure().detail, dir / ".agents/skills/pdf-tools/SKILL.md") << "the page reads the path here";
    EXPECT_EQ(read_all(dir / ".agents/skills/pdf-tools/SKILL.md"), "first");

    auto replaced = install_skill(host.ctx, "pdf:tools", "second", ExistingSkill::Replace);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(read_all(dir / ".agents/skills/pdf-tools/SKILL.md"), "second");
}

TEST(InstallSkill, NeverWritesThroughALink) {
    TempFolder dir;
    CORVANE_REQUIRE_SYMLINKS(dir.path());
    TestHost host(dir.path());
    testing::write_file(dir / "victim", "mine");
    std::filesystem::create_directories(dir / ".agents/skills/linked-file");
    std::filesystem::create_symlink(dir / "victim", dir / ".agents/skills/linked-file/SKILL.md");
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::create_symlink(dir / "elsewhere", dir / ".agents/skills/linked-folder");
    for (const char* name : {"linked-file", "linked-folder"}) {
        auto path = install_skill(host.ctx, name, "evil");
        ASSERT_FALSE(path.ok()) << name;
        EXPECT_EQ(path.error(), "无法写入技能：技能文件不在技能目录内");
    }
    EXPECT_EQ(read_all(dir / "victim"), "mine");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere/SKILL.md"));
}

// A hard link is not told apart by looking at it: replacing renames a new file over the name, so
// the file it shares stays as it was.
TEST(InstallSkill, ReplacingLeavesAHardLinkedFileAsItWas) {
    TempFolder dir;
    TestHost host(dir.path());
    testing::write_file(dir / "victim", "mine");
    std::filesystem::create_directories(dir / ".agents/skills/hard");
    std::filesystem::create_hard_link(dir / "victim", dir / ".agents/skills/hard/SKILL.md");
    ASSERT_FALSE(install_skill(host.ctx, "hard", "evil").ok());
    auto replaced = install_skill(host.ctx, "hard", "evil", ExistingSkill::Replace);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(read_all(dir / ".agents/skills/hard/SKILL.md"), "evil");
    EXPECT_EQ(read_all(dir / "victim"), "mine");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ".agents/skills/hard"), {}), 1)
        << "no temporary file is left";
}

TEST(DefaultWorkspace, CreatesCorvaneInTheDocumentsFolder) {
    TempFolder dir;
    TestHost xdg(dir.path(), dir / "文档");
    EXPECT_EQ(*default_workspace(xdg.ctx), dir / "文档/Corvane");
    EXPECT_TRUE(std::filesystem::is_directory(utf8_path(dir / "文档/Corvane")));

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
