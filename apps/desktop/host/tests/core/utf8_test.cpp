#include "lib/core/utf8.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct DecodeCase {
    std::string bytes;
    std::string text;
};

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidRunOnce) {
    const DecodeCase cases[] = {
        {"plain \xE4\xB8\xAD\xF0\x9F\x98\x80", "plain \xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"\xFF\n", R + "\n"},
        {"\xE4\xB8\n", R + "\n"},             // a cut-off character, then the line feed survives
        {"\xC0\xAF", R + R},                  // overlong lead bytes are never valid
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x98", R},                  // truncated at the end
        {"a\x80"
         "b",
         "a" + R + "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace corvane
