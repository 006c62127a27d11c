// The vault file reader and the stored values in it: any file content loads as an object (empty
// unless it is one, nested at most kMaxJsonDepth deep), saves back and loads as the same members; any stored text opens as nothing
// or as what was sealed for that account.
#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>

#include "fuzz_support.hpp"
#include "lib/core/json_parse.hpp"
#include "lib/secrets/vault_file.hpp"
#include "lib/secrets/vault_seal.hpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const secrets::VaultKey key = secrets::VaultKey::generate();
    FuzzedDataProvider input(data, size);
    const std::string account = input.ConsumeRandomLengthString(32);
    const std::string stored = input.ConsumeRandomLengthString(256);
    const std::string content = input.ConsumeRemainingBytesAsString();

    const std::string path = fuzz::scratch_folder() + "/vault.json";
    fuzz::write_raw(path, content);
    Json members = secrets::load_vault_file(path);
    FUZZ_CHECK(members.is_object());
    // Nested too deep is not a vault file either.
    auto [parsed, too_deep] = parse_json(content);
    FUZZ_CHECK(members == (parsed.is_object() && !too_deep ? parsed : Json::object()));

    FUZZ_CHECK(secrets::save_vault_file(path, members).ok());
    struct stat info {};
    FUZZ_CHECK(::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600);
    FUZZ_CHECK(secrets::load_vault_file(path) == members);

    // Stored values from the file, and the raw text as one, never open without the seal.
    for (const auto& [name, value] : members.items()) {
        if (value.is_string()) (void)secrets::open_value(key, name, value.get<std::string>());
    }
    for (const std::string& text : {stored, "sealed:v1:" + stored}) {
        auto opened = secrets::open_value(key, account, text);
        FUZZ_CHECK(!opened);
    }
    (void)secrets::VaultKey::from_text(stored);

    const std::string sealed = secrets::seal_value(key, account, stored);
    FUZZ_CHECK(secrets::is_sealed(sealed));
    auto opened = secrets::open_value(key, account, sealed);
    FUZZ_CHECK(opened && *opened == stored);
    FUZZ_CHECK(!secrets::open_value(key, account + "x", sealed));
    return 0;
}
