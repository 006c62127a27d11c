/*
 * Puts one hunk of a file back by building a small patch and having git apply it.
 * workspace_revert_hunk first checks that the file, links followed, stays in the workspace;
 * single_hunk_patch then makes sure the text is exactly one hunk and writes the headers from the
 * file name it was given. PatchFile keeps the patch on disk while git reads it. The work tree is
 * patched first and decides the result; the index is tried afterwards and its outcome ignored.
 */
#include "lib/workspace/hunk_revert.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>

#include "lib/core/file_path.hpp"
#include "lib/core/hex.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/text_rules.hpp"
#include "platform/secure_random.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "无法还原此块：";

// git's own quoting of a name in a patch header, for the characters that need it.
std::string quoted_name(const std::string& name) {
    // Bytes from 0x80 up count as plain, so UTF-8 names pass through unquoted.
    bool plain = true;
    for (unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7f && c != '"' && c != '\\';
    if (plain) return name;
    std::string out = "\"";
    for (unsigned char c : name) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Three octal digits, the top two bits first: 0x7f is 127 = 1*64 + 7*8 + 7 and
                    // becomes \177.
                    const char digits[] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))};
                    out.append(digits, sizeof digits);
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

// The patch lives in the system's temporary folder, never in the workspace, for one git run.
class PatchFile {
public:
    static Result<PatchFile> write(const std::string& text) {
        std::uint8_t random[8];
        if (auto filled = platform::fill_secure_random(random); !filled) return fail(filled.error());
        std::error_code error;
        fs::path path = fs::temp_directory_path(error) / ("corvane-hunk-" + to_hex(random) + ".patch");
        if (error) return fail(error.message());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed here so that a failed write is noticed before git is given the path.
        if (!out.flush()) return fail("无法写入临时文件");
        return PatchFile(path.string());
    }
    // The source's path is cleared so that its destructor does not remove the file the new object
    // now owns.
    PatchFile(PatchFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    PatchFile(const PatchFile&) = delete;
    PatchFile& operator=(const PatchFile&) = delete;
    PatchFile& operator=(PatchFile&&) = delete;
    ~PatchFile() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    explicit PatchFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace

// `file` must not be empty, since the first character of its name is read below.
Result<std::string> single_hunk_patch(const std::string& file, const std::string& hunk) {
    // The counts must match the body exactly: lines past them would be read as the next file's
    // patch, and that file could be any.
    static const std::regex header(R"(@@ -\d{1,9}(?:,(\d{1,9}))? \+\d{1,9}(?:,(\d{1,9}))? @@)");
    const auto not_one_hunk = [] { return fail("不是一个完整的差异块"); };
    const auto line_end = hunk.find('\n');
    std::smatch counts;
    const std::string head = hunk.substr(0, line_end);
    if (line_end == std::string::npos ||
        !std::regex_search(head, counts, header, std::regex_constants::match_continuous))
        return not_one_hunk();
    // A count left out means one line: "@@ -5 +5,2 @@" expects one old line and two new ones.
    long old_left = counts[1].matched ? std::stol(counts[1].str()) : 1;
    long new_left = counts[2].matched ? std::stol(counts[2].str()) : 1;
    std::string_view rest = std::string_view(hunk).substr(line_end + 1);
    // Each line uses up the counts it belongs to. For "@@ -3,2 +3,2 @@" with " a", "-b", "+c" the
    // pair goes 2/2, 1/1, 0/1, 0/0 and is accepted; one more " d" would make it -1/-1 and is
    // refused.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // A line without its newline, or an empty one that lacks even a sign, is refused.
        if (end == std::string_view::npos || end == 0) return not_one_hunk();
        const char sign = rest.front();
        rest.remove_prefix(end + 1);
        if (sign == ' ' || sign == '-') --old_left;
        if (sign == ' ' || sign == '+') --new_left;
        if (std::string_view(" +-\\").find(sign) == std::string_view::npos || old_left < 0 || new_left < 0) {
            return not_one_hunk();
        }
    }
    if (old_left != 0 || new_left != 0) return not_one_hunk();
    const std::string name = quoted_name(file);
    // The "a/" and "b/" belong inside the quotes, so the opening quote is taken off and put back
    // in front of them.
    const bool quoted = name.front() == '"';
    const std::string a = quoted ? "\"a/" + name.substr(1) : "a/" + name;
    const std::string b = quoted ? "\"b/" + name.substr(1) : "b/" + name;
    return "diff --git " + a + " " + b + "\n--- " + a + "\n+++ " + b + "\n" + hunk;
}

Result<Json> workspace_revert_hunk(HostContext&, const std::string& path, const std::string& file,
                                   const std::string& hunk) {
    if (!names_a_file_inside(path, file)) return fail(std::string(kPrefix) + "文件不在工作区内");
    // The file itself is followed too: git apply would refuse a link out with a cryptic message.
    if (!resolves_inside(utf8_path(join_path(path, file)), utf8_path(path))) {
        return fail(std::string(kPrefix) + "链接指向工作区外");
    }
    auto found = find_repository(path);
    if (!found) return fail(kPrefix + found.error());
    if (!*found) return fail(std::string(kPrefix) + "工作区不是 git 仓库");
    const PinnedRepository& repository = **found;
    auto patch = single_hunk_patch(file, hunk);
    if (!patch) return fail(kPrefix + patch.error());
    // This object lives until the function returns, so the file is there for both runs of git
    // apply.
    auto patch_file = PatchFile::write(*patch);
    if (!patch_file) return fail(kPrefix + patch_file.error());
    // The review names files from the workspace, which may lie below the repository's top.
    auto prefix = run_git(repository, {"rev-parse", "--show-prefix"});
    if (!prefix) return fail(kPrefix + prefix.error());
    const std::string directory = std::string(trim_whitespace(*prefix));
    std::vector<std::string> apply = {"apply", "--whitespace=nowarn"};
    if (!directory.empty()) apply.push_back("--directory=" + directory);
    apply.push_back(patch_file->path());
    // git apply takes a patch whole or not at all, so a failure here leaves the file as it was and
    // the index untried.
    if (auto applied = run_git(repository, apply); !applied) return fail(kPrefix + applied.error());
    // The index too, when it holds the same change; when it does not, git leaves it as it is.
    apply.insert(apply.begin() + 1, "--cached");
    (void)try_git(repository, apply);
    // Null is returned whether or not the index took the patch.
    return Json(nullptr);
}

}  // namespace corvane::workspace
