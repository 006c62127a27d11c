#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lib/workspace/terminal_command.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "support/platform_expect.hpp"
#include "workspace/workspace_fixture.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#endif

namespace corvane::workspace {
namespace {

using corvane::testing::kKilledExitCode;
using testing::TempFolder;
using testing::TestHost;

// The same steps for the system's command interpreter: sh on POSIX, cmd on Windows.
const char* steps([[maybe_unused]] const char* sh, [[maybe_unused]] const char* cmd) {
#ifdef _WIN32
    return cmd;
#else
    return sh;
#endif
}

// Lines as the interpreter ends them: cmd ends its own with "\r\n".
std::string lines(std::string text) {
#ifdef _WIN32
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
#endif
    return text;
}

// What the first child of a child of this process that runs `program` is, 0 while there is none:
// on POSIX the command names it in `pid_file` itself; cmd has no such variable, so on Windows it
// is found among the system's processes.
int grandchild([[maybe_unused]] const std::string& pid_file, [[maybe_unused]] const char* program) {
#ifdef _WIN32
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    std::vector<PROCESSENTRY32W> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        processes.push_back(entry);
    ::CloseHandle(snapshot);
    const std::wstring name(program, program + std::strlen(program));
    auto is_child_of = [&](const PROCESSENTRY32W& p, DWORD parent) {
        return p.th32ParentProcessID == parent && ::_wcsicmp(p.szExeFile, name.c_str()) == 0;
    };
    for (const auto& child : processes) {
        if (!is_child_of(child, ::GetCurrentProcessId())) continue;
        for (const auto& next : processes) {
            if (is_child_of(next, child.th32ProcessID)) return static_cast<int>(next.th32ProcessID);
        }
    }
    return 0;
#else
    std::ifstream in(pid_file);
    int pid = 0;
    in >> pid;
    return pid;
#endif
}

TEST(RunCommand, AFailingCommandIsAnOrdinaryResult) {
    TempFolder dir;
    TestHost host(dir.path());
    // A file holds the bad byte: cmd's echo would write it in the console's code page.
    testing::write_file(dir / "bad", lines("bad \377\n"));
    auto out = run_command(host.ctx, dir.path(), steps("pwd; cat bad >&2; exit 7", "cd& type bad>&2& exit 7"));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, (Json{{"code", 7},
                          {"stdout", lines(dir.path() + "\n")},
                          {"stderr", lines("bad \xEF\xBF\xBD\n")},
                          {"truncated", false}}));
}

TEST(RunCommand, ShellCharactersReachTheShellAndStdinIsEmpty) {
    TempFolder dir;
    TestHost host(dir.path());
    // Taken as text, "|" and "&" would be printed; the reader after them (cat, more) finds stdin empty.
    auto out = run_command(host.ctx, dir.path(),
                           steps("echo \"a & b\" | tr a z; cat; echo done", "echo \"a & b\"| more& more& echo done"));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ((*out)["stdout"], lines(steps("z & b\ndone\n", "\"a & b\"\ndone\n")));
}

TEST(RunCommand, AMissingFolderCannotStart) {
    TempFolder dir;
    TestHost host(dir.path());
    auto out = run_command(host.ctx, dir / "missing", steps("true", "exit 0"));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "无法执行命令：" + platform::describe_os_error(corvane::testing::kMissingFolderError));
    out = run_command(host.ctx, "", steps("true", "exit 0"));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "无法执行命令：No such file or directory (os error 2)");
}

TEST(RunCommand, TwoCallsAtOnceBothAnswer) {
    TempFolder dir;
    TestHost host(dir.path());
    // The first waits for a file only the second creates, so they must run side by side.
    auto first = std::async(std::launch::async, [&] {
        // cmd has no sleep: a second cmd looks for the flag a bounded number of times without one.
        return run_command(
            host.ctx, dir.path(),
            steps("i=0; until [ -e flag ]; do i=$((i+1)); [ $i -lt 500 ] || exit 9; sleep 0.01; done; echo first",
                  "cmd /d /c \"(for /L %i in (1,1,20000) do @if exist flag exit 0)& exit 9\"&& echo first"));
    });
    auto second = std::async(std::launch::async, [&] {
        return run_command(host.ctx, dir.path(), steps("touch flag; echo second", "type nul>flag& echo second"));
    });
    auto a = first.get();
    auto b = second.get();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ((*a)["code"], 0);
    EXPECT_EQ((*a)["stdout"], lines("first\n"));
    EXPECT_EQ((*b)["stdout"], lines("second\n"));
}

// Output beyond the cap is read and dropped: the command still ends normally and the host keeps
// no more than the cap of each stream.
TEST(RunCommand, OutputIsCutAtTheCap) {
    TempFolder dir;
    TestHost host(dir.path());
    testing::write_file(dir / "big", std::string(3000000, 'a'));
    auto out = run_command(host.ctx, dir.path(), steps("cat big; echo err >&2", "type big& echo err>&2"));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ((*out)["code"], 0);
    EXPECT_EQ((*out)["stdout"].get<std::string>(), std::string(kCommandOutputLimit, 'a'));
    EXPECT_EQ((*out)["stderr"], lines("err\n"));
    EXPECT_EQ((*out)["truncated"], true);
}

// A command that prints forever, and starts a child of its own, is ended by its id with all it
// started; the host's share of its output stays at the cap meanwhile.
TEST(RunCommand, StopEndsARunningCommandAndWhatItStarted) {
    TempFolder dir;
    TestHost host(dir.path());
    // On Windows the command's own cmd prints, and waits for, a second cmd that prints forever.
    testing::write_file(dir / "big", std::string(3000000, 'a'));
    auto running = std::async(std::launch::async, [&] {
        return run_command(
            host.ctx, dir.path(),
            steps("sleep 300 & echo $! > child.pid; yes",
                  "type big& type nul>child.pid& cmd /d /c \"for /L %i in (1,1,2147483647) do @type big\""),
            std::string("cmd-1"));
    });
    // Let it print well past the cap before stopping it.
    while (!std::filesystem::exists(dir / "child.pid")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int child = 0;
    for (int i = 0; i < 500 && !(child = grandchild(dir / "child.pid", "cmd.exe")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(child, 0);
    auto child_end = platform::watch_exit(child);
    ASSERT_TRUE(child_end.ok()) << child_end.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(*stop_command(host.ctx, "cmd-1"), true);
    ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto out = running.get();
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ((*out)["code"], kKilledExitCode);
    EXPECT_EQ((*out)["truncated"], true);
    EXPECT_EQ((*out)["stdout"].get<std::string>().size(), kCommandOutputLimit);
    // The shell's own child went with it.
    EXPECT_TRUE((*child_end)->ended_within(std::chrono::seconds(5)));

    // Nothing runs under the id any more.
    EXPECT_EQ(*stop_command(host.ctx, "cmd-1"), false);
}

// An id names only a command that runs: a stop for an unknown id is forgotten at once (it
// once stayed and killed a later command given that id), and a running id cannot be taken again
// (the first command would have been beyond reach of a stop).
TEST(RunCommand, IdsNameOnlyRunningCommands) {
    TempFolder dir;
    TestHost host(dir.path());
    EXPECT_EQ(*stop_command(host.ctx, "early"), false);
    auto later = run_command(host.ctx, dir.path(), "exit 3", std::string("early"));
    ASSERT_TRUE(later.ok()) << later.error();
    EXPECT_EQ((*later)["code"], 3);

    auto first = std::async(std::launch::async, [&] {
        return run_command(host.ctx, dir.path(),
                           steps("touch started; sleep 300", "type nul>started& for /L %i in (1,1,2147483647) do @rem"),
                           std::string("twice"));
    });
    while (!std::filesystem::exists(dir / "started")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto second = run_command(host.ctx, dir.path(), "exit 0", std::string("twice"));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "无法执行命令：该编号的命令仍在运行");
    EXPECT_EQ(*stop_command(host.ctx, "twice"), true);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ((*first.get())["code"], kKilledExitCode);
    EXPECT_EQ((*run_command(host.ctx, dir.path(), "exit 0", std::string("twice")))["code"], 0);
}

}  // namespace
}  // namespace corvane::workspace
