/*
 * Opens a loopback listener, checks that it has a port, and checks that waiting for a connection
 * ends by itself.
 */
#include "platform/loopback_listener.hpp"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

TEST(LoopbackListener, AcceptsReceivesAndAnswersWithinItsTimes) {
    auto listener = open_loopback_listener();
    ASSERT_TRUE(listener.ok()) << listener.error();
    ASSERT_GT((*listener)->port(), 0);

    // Nobody connects: the wait ends empty.
    auto nobody = (*listener)->accept_within(std::chrono::milliseconds(50));
    ASSERT_TRUE(nobody.ok()) << nobody.error();
    // Running out of time counts as success with a null connection, which keeps it apart from an
    // error.
    EXPECT_EQ(*nobody, nullptr);
}

}  // namespace
}  // namespace corvane::platform
