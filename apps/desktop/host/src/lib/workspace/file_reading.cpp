/*
 * Reads files through C stdio in pieces of at most 64 KiB: one reader keeps only the start of a
 * file, the other hands each piece to a LineCounter and keeps none. Both take a short read as
 * either the end or an error and ask ferror which. The unique_ptr closes the handle however they
 * return.
 */
#include "lib/workspace/file_reading.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "lib/core/file_path.hpp"
#include "lib/workspace/text_rules.hpp"
#include "platform/os_error.hpp"

namespace corvane::workspace {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

Result<FileHead> read_file_head(const std::string& path, std::size_t limit) {
    errno = 0;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail(platform::describe_errno(errno ? errno : ENOENT));
    FileHead head;
    std::size_t want = limit + 1;  // one byte more tells whether the file goes on
    while (head.bytes.size() < want) {
        std::size_t before = head.bytes.size();
        std::size_t step = std::min(kChunk, want - before);
        head.bytes.resize(before + step);
        // Cleared first, so a read that fails without setting errno gives EIO rather than an
        // earlier call's error.
        errno = 0;
        std::size_t got = std::fread(head.bytes.data() + before, 1, step, file.get());
        head.bytes.resize(before + got);
        if (got < step) {
            if (std::ferror(file.get())) return fail(platform::describe_errno(errno ? errno : EIO));
            break;
        }
    }
    // With limit 10, a 25-byte file arrives here as 11 bytes and is cut to 10; a 10-byte file
    // ended on a short read and stays whole.
    if (head.bytes.size() > limit) {
        head.bytes.resize(limit);
        head.truncated = true;
    }
    return head;
}

std::optional<std::int64_t> count_file_lines(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    LineCounter counter;
    std::string buffer(kChunk, '\0');
    for (;;) {
        std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        counter.feed(std::string_view(buffer.data(), got));
        // A file of exactly 65536 bytes fills the first read; a second one returning 0 ends the
        // loop.
        if (got < buffer.size()) {
            if (std::ferror(file.get())) return std::nullopt;  // a folder, or a read that broke off
            break;
        }
    }
    return counter.lines();
}

std::string join_path(const std::string& folder, const std::string& relative) {
    return (utf8_path(folder) / utf8_path(relative)).string();
}

}  // namespace corvane::workspace
