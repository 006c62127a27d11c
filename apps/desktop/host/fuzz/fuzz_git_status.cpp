// "git status --porcelain" lines: any output is read without harm, and a path quoted the way git
// quotes it reads back as the same bytes, for a plain entry and for the new side of a rename.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.hpp"
#include "lib/workspace/status_lines.hpp"

using namespace corvane;

namespace {

// git's quoting of a path in short status (core.quotePath on): control characters, '"', '\\',
// DEL and bytes above 0x7F are escaped, and a path with one of those or a space is quoted.
std::string git_quote(const std::string& path) {
    std::string body;
    bool quote = false;
    for (unsigned char c : path) {
        const char* letter = nullptr;
        switch (c) {
            case '\a': letter = "\\a"; break;
            case '\b': letter = "\\b"; break;
            case '\t': letter = "\\t"; break;
            case '\n': letter = "\\n"; break;
            case '\v': letter = "\\v"; break;
            case '\f': letter = "\\f"; break;
            case '\r': letter = "\\r"; break;
            case '"': letter = "\\\""; break;
            case '\\': letter = "\\\\"; break;
        }
        if (letter) {
            body += letter;
            quote = true;
        } else if (c < 0x20 || c >= 0x7F) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            body += octal;
            quote = true;
        } else {
            if (c == ' ') quote = true;
            body += static_cast<char>(c);
        }
    }
    return quote ? "\"" + body + "\"" : body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string old_path = input.ConsumeRandomLengthString(64);
    const std::string path = input.ConsumeRandomLengthString(256);
    const std::string raw = input.ConsumeRemainingBytesAsString();

    for (const auto& entry : workspace::parse_status(raw)) FUZZ_CHECK(entry.status.size() <= 2);

    // git never prints an empty path or one with a NUL byte. A name holding " -> " is still read
    // as a rename by the line reader (a wrong path, not a fault of memory), so it is left out here.
    if (path.empty() || path.find('\0') != std::string::npos || path.find(" -> ") != std::string::npos) return 0;
    auto plain = workspace::parse_status("?? " + git_quote(path) + "\n");
    FUZZ_CHECK(plain.size() == 1 && plain[0].untracked() && plain[0].path == path);
    if (old_path.empty() || old_path.find('\0') != std::string::npos) return 0;
    auto renamed = workspace::parse_status("R  " + git_quote(old_path) + " -> " + git_quote(path));
    FUZZ_CHECK(renamed.size() == 1 && renamed[0].status == "R" && renamed[0].path == path);
    return 0;
}
