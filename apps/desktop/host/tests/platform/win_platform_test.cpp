// What only the Windows layer has: the Credential Manager, known folders, cmd's command line,
// UTF-16 paths beyond the classic length limit, the Recycle Bin and the TCP owner table.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "lib/core/app_identity.hpp"
#include "platform/atomic_file.hpp"
#include "platform/credential_store.hpp"
#include "platform/listener_owner.hpp"
#include "platform/loopback_listener.hpp"
#include "platform/process.hpp"
#include "platform/trash.hpp"
#include "platform/user_folders.hpp"
#include "platform/win.text.hpp"
#include "support/temp_files.hpp"
#include "support/test_child.hpp"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// Wine's ntdll exports this function and the one in Windows does not.
bool under_wine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// A path built from a plain std::string would be read in the active code page; going through
// u8string makes the bytes count as UTF-8.
fs::path utf8_path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

TEST(WindowsCredentials, EntriesAreKeptApartAndAMissingOneIsNoError) {
    // The process id keeps the entries of test runs going on at the same time apart.
    const std::string service = "corvane-test-" + std::to_string(::GetCurrentProcessId());
    ASSERT_TRUE(delete_credential(service, "absent").ok()) << "deleting what is not there";
    auto absent = read_credential(service, "absent");
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_FALSE(absent->has_value());

    // "a:b" + "c" and "a" + "b:c" would share the name "a:b:c" without escaping.
    ASSERT_TRUE(write_credential(service + ":x", "y", "first").ok());
    // Both pairs would give the same text if service and account were simply joined with a colon.
    // Reading both back after both writes shows that the second did not overwrite the first.
    ASSERT_TRUE(write_credential(service, "x:y", "密钥 second").ok());
    EXPECT_EQ(read_credential(service + ":x", "y")->value_or(""), "first");
    EXPECT_EQ(read_credential(service, "x:y")->value_or(""), "密钥 second");
    // Writing to an existing entry replaces its value; it is not an error.
    ASSERT_TRUE(write_credential(service, "x:y", "replaced").ok());
    EXPECT_EQ(read_credential(service, "x:y")->value_or(""), "replaced");
    // The accounts are spelled out as std::string so that both pairs have the same type, which the
    // braced list needs.
    for (const auto& [s, a] : {std::pair{service + ":x", std::string("y")}, std::pair{service, std::string("x:y")}}) {
        ASSERT_TRUE(delete_credential(s, a).ok());
        EXPECT_FALSE(read_credential(s, a)->has_value());
    }
}

TEST(WindowsKnownFolders, AreAbsoluteBackslashPathsAndAppDataCarriesTheIdentifier) {
    const UserFolders folders = detect_user_folders();
    for (const auto* folder : {&folders.home, &folders.documents, &folders.downloads, &folders.app_data}) {
        ASSERT_FALSE(folder->empty());
        EXPECT_TRUE(utf8_path(*folder).is_absolute()) << *folder;
        EXPECT_EQ(folder->find('/'), std::string::npos) << *folder;
    }
    // The leading backslash makes the identifier a whole last path component, not just the end of
    // a longer name.
    EXPECT_TRUE(folders.app_data.ends_with(std::string("\\") + kIdentifier)) << folders.app_data;
    EXPECT_TRUE(fs::is_directory(utf8_path(folders.home)));
}

// The quotes in these commands must reach cmd unchanged: with extra escaping, echo would print the
// added characters and the comparison in the if would no longer read as typed.
TEST(WindowsCommandInterpreter, RunsTheCommandAsTyped) {
    struct Case {
        std::string command;
        std::string out;
        int code;
    };
    const Case cases[] = {
        {"echo one&echo two", "one\r\ntwo\r\n", 0},
        {"echo \"a b\" c", "\"a b\" c\r\n", 0},
        {"if \"x\"==\"x\" (echo same) else (echo differ)", "same\r\n", 0},
        {"exit /b 7", "", 7},
    };
    for (const auto& c : cases) {
        SpawnOptions options;
        use_command_interpreter(options, c.command);
        auto out = run_captured(options);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out->out, c.out) << c.command;
        EXPECT_EQ(out->code, c.code) << c.command;
    }
}

TEST(WindowsPaths, ChineseNamesAndPathsBeyondTheClassicLimit) {
    testing::TempFolder root;
    std::string folder = root / "工作区";
    while (widen(folder).size() < 300) folder += "\\很长的文件夹名称abcdefghij";
    // Length is measured after widen because MAX_PATH, 260, counts UTF-16 units. A Chinese
    // character here is one unit but three bytes in UTF-8, so the byte length would pass the limit
    // too early.
    ASSERT_GT(widen(folder).size(), static_cast<std::size_t>(MAX_PATH));
    std::error_code error;
    fs::create_directories(utf8_path(folder), error);
    ASSERT_FALSE(error) << error.message();
    const std::string file = folder + "\\配置.json";
    ASSERT_TRUE(replace_file_atomically(file, "{}").ok());
    // The first write creates the file and this one replaces it, so both paths run beyond the
    // classic limit.
    ASSERT_TRUE(replace_file_atomically(file, "{\"键\": \"值\"}").ok());
    // The size is that of the UTF-8 text, 14 bytes with three for each of the two Chinese
    // characters; the first write left only 2.
    EXPECT_EQ(fs::file_size(utf8_path(file)), std::string("{\"键\": \"值\"}").size());

    // A working folder stays within the classic limit (CreateProcessW's rule), but not within ASCII.
    auto out = run_captured({.argv = testing::test_child({"args", "配置"}), .cwd = root / "工作区"});
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->out, "配置|");
    // The shell's file operation keeps to the classic limit.
    const std::string trashed = root / "工作区\\废弃.txt";
    // The file is created first, so its absence afterwards shows that move_to_trash took it away.
    ASSERT_TRUE(replace_file_atomically(trashed, "x").ok());
    ASSERT_TRUE(move_to_trash(trashed).ok());
    EXPECT_FALSE(fs::exists(utf8_path(trashed)));
}

TEST(WindowsListenerOwner, NamesTheProcessHoldingThePort) {
    // Wine's TCP table reports every socket's owner as process 0.
    if (under_wine()) GTEST_SKIP() << "Wine reports no owner process in its TCP tables";
    auto mine = open_loopback_listener();
    ASSERT_TRUE(mine.ok()) << mine.error();
    EXPECT_EQ(*loopback_listener_owner((*mine)->port(), static_cast<int>(::GetCurrentProcessId())),
              ListenerOwner::Process);
    // The same port asked about under another process id: the port is in use, so the answer is
    // Other and not None.
    EXPECT_EQ(*loopback_listener_owner((*mine)->port(), 4), ListenerOwner::Other);
    // The port is copied before reset, which destroys the listener that knows it.
    const std::uint16_t port = (*mine)->port();
    mine->reset();
    EXPECT_EQ(*loopback_listener_owner(port, static_cast<int>(::GetCurrentProcessId())), ListenerOwner::None);
}

}  // namespace
}  // namespace corvane::platform
