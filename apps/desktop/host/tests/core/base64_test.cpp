/*
 * Checks that decoding undoes encoding for lengths 0 to 39, which covers each padding case, and
 * that bad characters are refused.
 */
#include "lib/core/base64.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Base64, RoundTripsEveryLengthAndRejectsJunk) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
        bytes.push_back(static_cast<char>(i * 37));
    }
    EXPECT_EQ(base64_encode("hi\x01"), "aGkB");
    EXPECT_FALSE(base64_decode("a$b="));
}

}  // namespace
}  // namespace corvane
