#include "lib/net/url.hpp"

#include <gtest/gtest.h>

namespace corvane::net {
namespace {

TEST(Origin, IsSchemeHostAndNonDefaultPort) {
    EXPECT_EQ(origin_of("corvane://localhost/index.html?x#y"), "corvane://localhost");
    EXPECT_EQ(origin_of("HTTP://LocalHost:5173/src/main.tsx"), "http://localhost:5173");
    EXPECT_EQ(origin_of("https://vantorix.example:443/a"), "https://vantorix.example");
    EXPECT_EQ(origin_of("http://localhost:5173@evil.example/"), "http://evil.example");
    EXPECT_EQ(origin_of("about:blank"), "");
}

}  // namespace
}  // namespace corvane::net
