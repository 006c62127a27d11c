#include "lib/workspace/file_reading.hpp"

#include <algorithm>
#include <filesystem>

#include "lib/core/file_path.hpp"
#include "lib/workspace/text_rules.hpp"
#include "platform/regular_file.hpp"

namespace corvane::workspace {
namespace {

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

Result<FileHead> read_file_head(const std::string& path, std::size_t limit) {
    CORVANE_TRY(platform::RegularFile file, platform::RegularFile::open(path));
    FileHead head;
    std::size_t want = limit + 1;  // one byte more tells whether the file goes on
    while (head.bytes.size() < want) {
        std::size_t before = head.bytes.size();
        std::size_t step = std::min(kChunk, want - before);
        head.bytes.resize(before + step);
        auto got = file.read(head.bytes.data() + before, step);
        if (!got) return std::move(got).take_error();
        head.bytes.resize(before + *got);
        if (*got == 0) break;
    }
    if (head.bytes.size() > limit) {
        head.bytes.resize(limit);
        head.truncated = true;
    }
    return head;
}

std::optional<FileLines> count_file_lines(const std::string& path, const CountBounds& bounds) {
    auto file = platform::RegularFile::open(path);
    if (!file) return std::nullopt;
    // Judged by its length, not by the data it holds: a sparse file is past the bound before
    // any of its holes is read.
    if (file->size() > bounds.max_bytes) return FileLines{0, true};
    const auto start = std::chrono::steady_clock::now();
    LineCounter counter;
    std::string buffer(kChunk, '\0');
    std::uint64_t total = 0;
    for (;;) {
        auto got = file->read(buffer.data(), buffer.size());
        if (!got) return std::nullopt;  // a read that broke off
        if (*got == 0) break;
        counter.feed(std::string_view(buffer.data(), *got));
        total += *got;
        // The file may have grown since it was measured, or be slow to read.
        if (total > bounds.max_bytes || std::chrono::steady_clock::now() - start >= bounds.max_time) {
            auto more = file->read(buffer.data(), 1);
            if (more && *more == 0) break;  // that was all of it
            return FileLines{0, true};
        }
    }
    return FileLines{counter.lines(), false};
}

std::string join_path(const std::string& folder, const std::string& relative) {
    return (utf8_path(folder) / utf8_path(relative)).string();
}

}  // namespace corvane::workspace
