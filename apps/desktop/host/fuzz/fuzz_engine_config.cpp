// The engine configuration: strict JSON reading (nested at most kMaxJsonDepth deep), the written
// form, the merge of the front end's patch and the host's own members, each through a real file
// as the engine start writes it.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.hpp"
#include "lib/engine/engine_config.hpp"
#include "lib/engine/json_file.hpp"

using namespace corvane;

namespace {

// The merge rule stated as its outcome: the patch's leaves all land, and members of an object
// base that the patch does not name stay as they were.
void check_merged(const Json& merged, const Json& base, const Json& patch) {
    if (!patch.is_object() || !base.is_object()) {
        FUZZ_CHECK(merged == patch);
        return;
    }
    FUZZ_CHECK(merged.is_object());
    for (const auto& [key, value] : base.items())
        if (!patch.contains(key)) FUZZ_CHECK(merged.at(key) == value);
    for (const auto& [key, value] : patch.items())
        check_merged(merged.at(key), base.contains(key) ? base.at(key) : Json(), value);
    FUZZ_CHECK(merged.size() <= base.size() + patch.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string base_text = input.ConsumeRandomLengthString(2048);
    const std::string model = input.ConsumeRandomLengthString(32);
    const std::string patch_text = input.ConsumeRemainingBytesAsString();

    auto base = engine::parse_json_text(base_text);
    if (base_text.starts_with("\xEF\xBB\xBF")) FUZZ_CHECK(!base);
    if (base) {
        // The written form reads back as the same value.
        const std::string written = engine::format_json(*base);
        FUZZ_CHECK(!written.ends_with("\n"));
        auto again = engine::parse_json_text(written);
        FUZZ_CHECK(again && *again == *base);
    }

    const std::string file = fuzz::scratch_folder() + "/opencode.json";
    auto patch = engine::parse_json_text(patch_text);
    if (patch) {
        fuzz::write_raw(file, base_text);
        auto merged = engine::merge_engine_config(file, *patch);
        FUZZ_CHECK(merged.ok());
        check_merged(*merged, base.value_or(Json::object()), *patch);
        auto stored = engine::read_json_file(file);
        FUZZ_CHECK(stored && *stored == *merged);
    }

    // The host's members replace whatever was there; every other member stays. Model ids come
    // from the gateway's JSON reply, so they are valid UTF-8.
    if (!fuzz::valid_utf8(model)) return 0;
    fuzz::write_raw(file, base_text);
    engine::EngineStart start{"key", "http://127.0.0.1:1/v1", model, {model, " ", "other"}};
    auto built = engine::build_engine_config(file, start, "/run/user/1/gateway-key");
    const Json before = base.value_or(Json::object());
    FUZZ_CHECK(built.ok() == before.is_object());
    if (!built.ok()) return 0;
    auto stored = engine::read_json_file(file);
    FUZZ_CHECK(stored && stored->is_object());
    FUZZ_CHECK(stored->at("model") == "vantorix/" + model);
    FUZZ_CHECK(stored->at("provider").at("vantorix").at("models").contains(model));
    for (const auto& [key, value] : before.items()) {
        if (key != "$schema" && key != "model" && key != "permission" && key != "provider")
            FUZZ_CHECK(stored->at(key) == value);
    }
    return 0;
}
