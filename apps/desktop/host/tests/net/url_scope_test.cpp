#include "lib/net/url_scope.hpp"

#include <gtest/gtest.h>

namespace corvane::net {
namespace {

constexpr const char* kOrigin = "https://vantorix.example";

struct ScopeCase {
    const char* url;
    bool allowed;
};

class UrlScope : public testing::TestWithParam<ScopeCase> {};

TEST_P(UrlScope, MatchesTheFourPatterns) {
    EXPECT_EQ(url_in_scope(GetParam().url, kOrigin), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlScope,
    testing::Values(
        // The service, its subdomains, any path.
        ScopeCase{"https://vantorix.example/", true}, ScopeCase{"https://vantorix.example/v1/chat?x=1", true},
        ScopeCase{"https://api.vantorix.example/pricing.json", true}, ScopeCase{"https://VANTORIX.example/a", true},
        ScopeCase{"https://a.b.vantorix.example/", true},
        // Loopback over http, any port and path.
        ScopeCase{"http://127.0.0.1:4096/session", true}, ScopeCase{"http://127.0.0.1/", true},
        ScopeCase{"http://localhost:5173/x", true}, ScopeCase{"http://user:pw@127.0.0.1:9/", true},
        // Look-alikes: userinfo, suffixes, other schemes and ports.
        ScopeCase{"http://127.0.0.1:1@evil.example/", false},
        ScopeCase{"https://vantorix.example.evil.example/", false},
        ScopeCase{"https://vantorix.example@evil.example/", false}, ScopeCase{"https://evilvantorix.example/", false},
        ScopeCase{"http://vantorix.example/", false}, ScopeCase{"https://vantorix.example:8443/", false},
        ScopeCase{"https://127.0.0.1/", false}, ScopeCase{"http://127.0.0.2/", false},
        ScopeCase{"http://localhost.evil.example/", false}, ScopeCase{"https://example.org/", false},
        ScopeCase{"ftp://127.0.0.1/", false}, ScopeCase{"file:///etc/passwd", false}, ScopeCase{"not a url", false},
        ScopeCase{"", false}));

TEST(UrlScopeOrigin, FollowsTheConfiguredServiceOrigin) {
    EXPECT_TRUE(url_in_scope("https://svc.test:8443/a", "https://svc.test:8443"));
    EXPECT_FALSE(url_in_scope("https://vantorix.example/", "https://svc.test:8443"));
    EXPECT_EQ(scope_refusal("https://x/"), "url not allowed on the configured scope: https://x/");
}

}  // namespace
}  // namespace corvane::net
