// "git status --porcelain -z" records: any output is read without harm, and any path git can
// print (no NUL) reads back as the same bytes, for a plain entry and for both sides of a rename.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.hpp"
#include "lib/workspace/status_lines.hpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string old_path = input.ConsumeRandomLengthString(64);
    const std::string path = input.ConsumeRandomLengthString(256);
    const std::string raw = input.ConsumeRemainingBytesAsString();

    for (const auto& entry : workspace::parse_status(raw)) FUZZ_CHECK(entry.status.size() <= 2);

    if (path.empty() || path.find('\0') != std::string::npos) return 0;
    auto plain = workspace::parse_status("?? " + path + '\0');
    FUZZ_CHECK(plain.size() == 1 && plain[0].untracked() && plain[0].path == path);
    if (old_path.empty() || old_path.find('\0') != std::string::npos) return 0;
    auto renamed = workspace::parse_status("R  " + path + '\0' + old_path + '\0' + " M " + old_path + '\0');
    FUZZ_CHECK(renamed.size() == 2 && renamed[0].status == "R" && renamed[0].path == path &&
               renamed[0].from == old_path);
    FUZZ_CHECK(renamed[1].status == "M" && renamed[1].path == old_path);
    return 0;
}
