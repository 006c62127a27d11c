#include "lib/bridge/process_context.hpp"

#include <gtest/gtest.h>

namespace corvane::bridge {
namespace {

// A release host lets the embedded page alone reach the bridge and the engine; the development
// server's origin is added by development builds only.
TEST(ProcessContext, TrustsTheEmbeddedPageAlone) {
    AgentState agent;
    EXPECT_EQ(make_host_context(agent).page_origins, std::vector<std::string>{"corvane://localhost"});
}

}  // namespace
}  // namespace corvane::bridge
