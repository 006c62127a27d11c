#include "lib/workspace/change_counts.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>
#include <unordered_map>

#include "lib/core/environment.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

// The three tries in order: HEAD against the work tree, index against the work tree, HEAD
// against the index.
const std::vector<std::string> kTries[3] = {
    {"diff", "HEAD", "--numstat"},
    {"diff", "--numstat"},
    {"diff", "--cached", "--numstat"},
};

std::int64_t parse_count(std::string_view field) {
    // One optional sign, "+" or "-"; from_chars knows only "-".
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        if (field.empty() || field.front() == '-') return 0;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return 0;
    return value;
}

// One try for one file: its figures, or nothing when git printed nothing.
std::optional<LineCounts> try_one(const PinnedRepository& repository, int stage, const std::string& path) {
    std::vector<std::string> args = kTries[stage];
    args.emplace_back("--");
    args.push_back(path);
    auto run = try_git(repository, args);
    if (!run) return std::nullopt;
    auto lines = split_lines(run->out);
    std::string_view first = lines.empty() ? std::string_view() : trim_whitespace(lines.front());
    if (first.empty()) return std::nullopt;
    return parse_numstat_fields(first);
}

// Whether a pathspec is free of "." and ".." components, empty components and a leading "/",
// so git takes it as written instead of normalising it first.
bool taken_as_written(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + start, end - start);
        if ((part.empty() && end != path.size()) || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool is_glob_special(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// A path the whole-tree diff can speak for by name: as a pathspec it matches the file of that
// name and files below it, nothing else. Quoted paths, wildcards and magic do not qualify.
bool batchable(const std::string& path) {
    if (!taken_as_written(path) || path.front() == ':' || path.back() == '/') return false;
    for (unsigned char c : path) {
        if (c <= 0x20 || c == 0x7F || c == '"' || is_glob_special(static_cast<char>(c))) return false;
    }
    return true;
}

// Environment switches that change how every pathspec matches.
bool pathspec_mode_overridden() {
    for (const char* name :
         {"GIT_LITERAL_PATHSPECS", "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS", "GIT_ICASE_PATHSPECS"}) {
        if (!environment_text(name).empty()) return true;
    }
    return false;
}

struct StageRecords {
    std::unordered_map<std::string, std::string> first_figures;  // path → "added\tremoved"
    std::set<std::string> paths;
};

// Reads "added\tremoved\tpath\0" records ("added\tremoved\t\0old\0new\0" for a rename).
StageRecords parse_numstat_z(const std::string& out) {
    StageRecords records;
    std::size_t at = 0;
    auto next_field = [&]() -> std::string {
        if (at > out.size()) return {};  // output cut short inside a rename record
        std::size_t end = out.find('\0', at);
        if (end == std::string::npos) end = out.size();
        std::string field = out.substr(at, end - at);
        at = end + 1;
        return field;
    };
    while (at < out.size()) {
        std::string record = next_field();
        std::size_t tab1 = record.find('\t');
        std::size_t tab2 = tab1 == std::string::npos ? tab1 : record.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) continue;
        std::string path = record.substr(tab2 + 1);
        if (path.empty()) {
            next_field();  // the old path of a rename
            path = next_field();
        }
        records.first_figures.emplace(path, record.substr(0, tab2));
        records.paths.insert(std::move(path));
    }
    return records;
}

bool has_files_below(const StageRecords& records, const std::string& path) {
    std::string prefix = path + "/";
    auto it = records.paths.lower_bound(prefix);
    return it != records.paths.end() && it->compare(0, prefix.size(), prefix) == 0;
}

// Whether a pathspec that is not batchable might match one of the changed paths: any match
// must start with the pattern's literal part (up to its first wildcard). A quoted path starts
// with a quote mark, which changed paths almost never do, so its tries can be skipped.
bool might_match(const StageRecords& records, const std::string& path) {
    if (!taken_as_written(path) || path.front() == ':') return true;
    std::string literal = path.substr(0, std::find_if(path.begin(), path.end(), is_glob_special) - path.begin());
    auto it = records.paths.lower_bound(literal);
    return it != records.paths.end() && it->compare(0, literal.size(), literal) == 0;
}

bool head_resolves(const PinnedRepository& repository) {
    auto run = try_git(repository, {"rev-parse", "--verify", "--quiet", "HEAD"});
    return run && run->code == 0;
}

}  // namespace

LineCounts parse_numstat_fields(std::string_view line) {
    LineCounts counts;
    std::size_t tab = line.find('\t');
    counts.added = parse_count(line.substr(0, tab));
    if (tab != std::string_view::npos) {
        std::string_view rest = line.substr(tab + 1);
        counts.removed = parse_count(rest.substr(0, rest.find('\t')));
    }
    return counts;
}

LineCounts count_changes_one_by_one(const PinnedRepository& repository, const std::string& path) {
    for (int stage = 0; stage < 3; ++stage) {
        if (auto counts = try_one(repository, stage, path)) return *counts;
    }
    return {};
}

std::vector<LineCounts> count_changes(const PinnedRepository& repository, const std::vector<std::string>& paths) {
    std::vector<LineCounts> counts(paths.size());
    if (pathspec_mode_overridden()) {
        for (std::size_t i = 0; i < paths.size(); ++i) counts[i] = count_changes_one_by_one(repository, paths[i]);
        return counts;
    }
    std::vector<std::size_t> pending(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) pending[i] = i;

    for (int stage = 0; stage < 3 && !pending.empty(); ++stage) {
        std::vector<std::string> args = kTries[stage];
        args.insert(args.end(), {"-z", "--no-renames", "--relative"});
        auto run = try_git(repository, args);
        if (!run) continue;  // git could not start: every try of this stage is empty
        std::vector<std::size_t> still_pending;
        auto try_alone = [&](std::size_t i) {
            if (auto c = try_one(repository, stage, paths[i])) {
                counts[i] = *c;
            } else {
                still_pending.push_back(i);
            }
        };
        if (run->code != 0) {
            // Without a first commit every try naming HEAD fails for every file alike. Any
            // other failure is not understood, so each file asks git itself.
            if (stage == 0 && !head_resolves(repository)) continue;
            for (std::size_t i : pending) try_alone(i);
            pending = std::move(still_pending);
            continue;
        }
        StageRecords records = parse_numstat_z(run->out);
        for (std::size_t i : pending) {
            const std::string& path = paths[i];
            if (batchable(path) && !has_files_below(records, path)) {
                if (auto found = records.first_figures.find(path); found != records.first_figures.end()) {
                    counts[i] = parse_numstat_fields(found->second);
                } else {
                    still_pending.push_back(i);
                }
            } else if (might_match(records, path)) {
                try_alone(i);
            } else {
                still_pending.push_back(i);  // provably nothing to show at this stage
            }
        }
        pending = std::move(still_pending);
    }
    return counts;
}

}  // namespace corvane::workspace
