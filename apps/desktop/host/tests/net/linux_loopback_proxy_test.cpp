#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "lib/net/loopback_proxy.hpp"

namespace corvane::net {
namespace {

// The web view takes the list host by host: the user's entries trimmed, then the loopback hosts.
TEST(LoopbackProxy, TheWebViewsHostsAreTheUsersListWithLoopback) {
    const struct {
        const char* lower;  // nullptr: unset
        const char* upper;
        std::vector<std::string> hosts;
    } cases[] = {
        {nullptr, nullptr, {"localhost", "127.0.0.1", "127.0.0.0/8", "::1"}},
        {" corp.example , ,::1", nullptr, {"corp.example", "::1", "localhost", "127.0.0.1", "127.0.0.0/8"}},
        {"", ".internal", {".internal", "localhost", "127.0.0.1", "127.0.0.0/8", "::1"}},
    };
    for (const auto& c : cases) {
        for (auto [name, value] : {std::pair{"no_proxy", c.lower}, std::pair{"NO_PROXY", c.upper}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        EXPECT_EQ(no_proxy_hosts_with_loopback(), c.hosts) << (c.lower ? c.lower : "(unset)");
    }
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
}

}  // namespace
}  // namespace corvane::net
