#include "lib/window/access_policy.hpp"

#include <gtest/gtest.h>

namespace corvane::window {
namespace {

using platform::NavigationVerdict;

struct NavigationCase {
    const char* url;
    bool gesture;
    NavigationVerdict verdict;
};

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, StaysOnTheAppOrigin) {
    AccessPolicy policy({"corvane://localhost"});
    // The address is printed because generated test names end in a row index, such as /3, not the
    // URL.
    EXPECT_EQ(policy.decide_navigation(GetParam().url, GetParam().gesture), GetParam().verdict) << GetParam().url;
}

// A gesture does not rescue file:, javascript: or data: addresses; those rows set it and still
// expect Refuse.
INSTANTIATE_TEST_SUITE_P(
    Table, Navigation,
    testing::Values(NavigationCase{"corvane://localhost/", false, NavigationVerdict::Allow},
                    NavigationCase{"corvane://localhost/any/path", true, NavigationVerdict::Allow},
                    NavigationCase{"about:blank", false, NavigationVerdict::Allow},
                    NavigationCase{"https://example.org/", true, NavigationVerdict::OpenExternally},
                    NavigationCase{"http://127.0.0.1:4096/", true, NavigationVerdict::OpenExternally},
                    NavigationCase{"https://example.org/", false, NavigationVerdict::Refuse},
                    NavigationCase{"corvane://evil/", false, NavigationVerdict::Refuse},
                    NavigationCase{"http://localhost:5173/", false, NavigationVerdict::Refuse},
                    NavigationCase{"file:///etc/passwd", true, NavigationVerdict::Refuse},
                    NavigationCase{"javascript:alert(1)", true, NavigationVerdict::Refuse},
                    NavigationCase{"data:text/html,<p>x", true, NavigationVerdict::Refuse}));

TEST(Bridge, OnlyForPagesOnATrustedOrigin) {
    AccessPolicy release({"corvane://localhost"});
    EXPECT_TRUE(release.bridge_allowed("corvane://localhost/x"));
    EXPECT_FALSE(release.bridge_allowed("http://localhost:5173/"));
    EXPECT_FALSE(release.bridge_allowed("https://example.org/"));
    EXPECT_FALSE(release.bridge_allowed(""));
    // The port counts: listing 5173 admits that origin, while 5174 on the same host stays refused.
    AccessPolicy development({"corvane://localhost", "http://localhost:5173"});
    EXPECT_TRUE(development.bridge_allowed("http://localhost:5173/"));
    EXPECT_FALSE(development.bridge_allowed("http://localhost:5174/"));
}

}  // namespace
}  // namespace corvane::window
