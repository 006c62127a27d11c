// "git diff --numstat" output: the line reader of the per-file tries and the "-z" record reader of
// the whole-tree diff. The record reader is private to change_counts.cpp, so this harness compiles
// that file into itself (the fuzz core leaves it out).
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.hpp"
#include "lib/workspace/change_counts.cpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const auto added = input.ConsumeIntegral<std::int64_t>();
    const auto removed = input.ConsumeIntegral<std::int64_t>();
    const bool binary = input.ConsumeBool();
    const std::string raw = input.ConsumeRemainingBytesAsString();

    (void)workspace::parse_numstat_fields(raw);

    // Figures git prints read back as themselves; a binary file ("-") counts as 0.
    const std::string line = binary ? "-\t-\t" + raw
                                    : std::to_string(added) + "\t" + std::to_string(removed) + "\t" + raw;
    const workspace::LineCounts expected = binary ? workspace::LineCounts{} : workspace::LineCounts{added, removed};
    FUZZ_CHECK(workspace::parse_numstat_fields(line) == expected);

    // Any "-z" output, whole or cut short, is read without harm; every path read names figures.
    auto records = workspace::parse_numstat_z(raw);
    FUZZ_CHECK(records.paths.size() == records.first_figures.size());
    for (const auto& path : records.paths) FUZZ_CHECK(records.first_figures.contains(path));
    return 0;
}
