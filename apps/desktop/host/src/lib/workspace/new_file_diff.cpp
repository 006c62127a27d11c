/*
 * Builds git-style patch text that shows a file on disk as newly added, after a bounded read and a
 * zero-byte test have turned away what cannot be previewed.
 */
#include "lib/workspace/new_file_diff.hpp"

#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {

Result<std::string> new_file_diff(const std::string& full_path, const std::string& display_name) {
    // Reading one byte past the limit is enough to refuse a large file without loading it.
    auto head = read_file_head(full_path, kNewFileDiffLimit);
    if (!head) return fail("无法读取文件：" + head.error());
    if (head->truncated) return fail("文件过大，无法预览");
    if (looks_binary(head->bytes)) return fail("二进制文件无法预览");

    std::string text = decode_utf8_lossy(head->bytes);
    // These are views into `text`, which must stay unchanged until the loop ends; "a\nb" gives two
    // lines and the header "@@ -0,0 +1,2 @@".
    auto lines = split_lines(text);
    std::string diff = "diff --git a/" + display_name + " b/" + display_name + "\n" +
                       "new file mode 100644\n--- /dev/null\n+++ b/" + display_name + "\n" + "@@ -0,0 +1," +
                       std::to_string(lines.size()) + " @@\n";
    diff.reserve(diff.size() + text.size() + lines.size() * 2);
    for (auto line : lines) {
        diff += '+';
        diff += line;
        diff += '\n';
    }
    return diff;
}

}  // namespace corvane::workspace
