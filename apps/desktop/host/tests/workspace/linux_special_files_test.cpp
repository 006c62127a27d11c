// Files a repository may hold that are not ordinary files, and a file too large to count: each
// read of the host answers at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "lib/workspace/diff.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/review.hpp"
#include "lib/workspace/text_preview.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

// Should a read ever wait on the pipe again, this writer lets it go, so the test fails on its
// answer instead of hanging the suite.
class PipeReleaser {
public:
    explicit PipeReleaser(std::string fifo)
        : thread_([this, fifo = std::move(fifo)] {
              while (!done_) {
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // only with a reader
                  if (fd >= 0) ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~PipeReleaser() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A listening socket bound to `path`, closed at the end.
struct BoundSocket {
    explicit BoundSocket(const std::string& path) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    }
    ~BoundSocket() { ::close(fd); }
    int fd;
};

struct SpecialCase {
    const char* name;     // in the workspace, or an absolute path
    const char* preview;  // read_text_file's error
    const char* diff;     // workspace_diff's error for the same file, untracked; nullptr: not asked
};

class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFiles, AreRefusedAtOnce) {
    TempFolder dir;
    TestHost host(dir.path());
    sh(dir.path(), "git init -q; mkfifo fifo; truncate -s 4T sparse");
    BoundSocket socket(dir / "socket");
    PipeReleaser releaser(dir / "fifo");

    const std::string name = GetParam().name;
    // Outside the workspace the preview reads only a file the user picked in the dialog.
    if (name.front() == '/') host.ctx.picked_files->remember(name);
    auto preview = read_text_file(host.ctx, dir.path(), name.front() == '/' ? name : dir / name);
    ASSERT_FALSE(preview.ok());
    EXPECT_EQ(preview.error(), GetParam().preview);
    if (!GetParam().diff) return;
    auto diff = workspace_diff(host.ctx, dir.path(), name);
    ASSERT_FALSE(diff.ok());
    EXPECT_EQ(diff.error(), GetParam().diff);
}

INSTANTIATE_TEST_SUITE_P(
    Workspace, SpecialFiles,
    ::testing::Values(SpecialCase{"fifo", "无法读取文件：不是普通文件", "无法读取文件：不是普通文件"},
                      SpecialCase{"/dev/zero", "无法读取文件：不是普通文件", nullptr},
                      SpecialCase{"socket", "无法读取文件：不是普通文件", "无法读取文件：不是普通文件"},
                      SpecialCase{"sparse", "文件过大（超过 2 MB）", "文件过大，无法预览"}),
    [](const auto& info) { return std::string(info.param.name[0] == '/' ? "device" : info.param.name); });

// The review lists a huge untracked file as large instead of reading it through, and counts the
// ordinary files beside it.
TEST(WorkspaceReview, MarksAFileTooLargeToCountInsteadOfCountingIt) {
    TempFolder dir;
    TestHost host(dir.path());
    sh(dir.path(), "git init -q -b main; truncate -s 4T sparse; printf 'a\\nb\\n' > small; ln -s /dev/zero device");
    EXPECT_EQ(*workspace_review(host.ctx, dir.path()), Json::parse(R"({"is_git":true,"branch":"main","files":[
        {"path":"device","status":"??","added":0,"removed":0},
        {"path":"small","status":"??","added":2,"removed":0},
        {"path":"sparse","status":"??","added":0,"removed":0,"large":true}],"counted":true})"));
}

struct CountCase {
    const char* name;
    std::size_t size;
    CountBounds bounds;
    FileLines expected;
};

class CountBoundsCases : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountBoundsCases, StopAtTheSizeOrTheTime) {
    TempFolder dir;
    std::string bytes(GetParam().size, 'x');
    for (std::size_t i = 9; i < bytes.size(); i += 10) bytes[i] = '\n';
    write_file(dir / "f", bytes);
    EXPECT_EQ(count_file_lines(dir / "f", GetParam().bounds), GetParam().expected);
}

constexpr std::size_t kMiB = 1024 * 1024;
INSTANTIATE_TEST_SUITE_P(
    Workspace, CountBoundsCases,
    ::testing::Values(CountCase{"WithinBothBounds", 3 * kMiB, {}, FileLines{314573, false}},
                      CountCase{"ExactlyTheSizeBound", 1000, {1000, std::chrono::seconds(1)}, FileLines{100, false}},
                      CountCase{"OneByteOverTheSizeBound", 1001, {1000, std::chrono::seconds(1)}, FileLines{0, true}},
                      // With no time at all, a file that takes more than one read is past it.
                      CountCase{"OneReadWithNoTime", 65536, {kMiB, {}}, FileLines{6554, false}},
                      CountCase{"MoreReadsWithNoTime", 65537, {kMiB, {}}, FileLines{0, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::workspace
