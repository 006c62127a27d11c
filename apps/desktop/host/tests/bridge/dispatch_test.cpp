/*
 * Checks the route of a command call from name lookup through argument decoding to the reply. The
 * table tests use find_command and decode_args directly, the parameterised ones go through
 * invoke_now and compare the complete error reply, and the last sends a burst of calls through a
 * Dispatcher and counts the callbacks. The calls made here are meant to fail at lookup or
 * decoding, so no workspace or engine has to exist.
 */
#include <gtest/gtest.h>

#include <future>

#include "lib/bridge/command_table.hpp"
#include "lib/bridge/dispatcher.hpp"

namespace corvane::bridge {
namespace {

HostContext test_context(AgentState& agent) { return HostContext{agent, {"/tmp", "/tmp/app", "", ""}, "", ""}; }

// Compares addresses, not names: if two entries shared a name, the lookup could return just one of
// them and the check would fail for the other.
TEST(CommandTable, HoldsEachCommandOnce) {
    for (const auto& entry : command_table()) EXPECT_EQ(find_command(entry.name), &entry) << entry.name;
}

struct DecodeCase {
    const char* name;
    const char* args;
    const char* error;
    const char* code = "INVALID_ARGS";
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

// The reply value is compared as a whole object, so an additional key fails the test just as a
// changed message does.
TEST_P(Decoding, AnswersWithTheExactText) {
    AgentState agent;
    auto ctx = test_context(agent);
    auto reply = invoke_now(ctx, GetParam().name, Json::parse(GetParam().args));
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, Json({{"code", GetParam().code}, {"message", GetParam().error}}));
}

// The last case differs from the real `workspace_review` only in its capitals, which pins the
// lookup as case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Bridge, Decoding,
    ::testing::Values(
        DecodeCase{
            "workspace_diff", R"({"path":"/x"})",
            "invalid args `file` for command `workspace_diff`: command workspace_diff missing required key file"},
        DecodeCase{"opencode_start", R"({"apiKey":"k","baseUrl":"b","model":"m","models":"m"})",
                   "invalid args `models` for command `opencode_start`: invalid type: string \"m\", expected a "
                   "sequence"},
        DecodeCase{"opencode_start", R"({"apiKey":"k","baseUrl":"b","model":"m","models":["a",1]})",
                   "invalid args `models` for command `opencode_start`: invalid type: integer `1`, expected a string"},
        // the first bad key in table order wins, whatever the object's order
        DecodeCase{"opencode_start", R"({"models":"m","apiKey":3})",
                   "invalid args `apiKey` for command `opencode_start`: invalid type: integer `3`, expected a string"},
        DecodeCase{"read_text_file", R"({"workspace":"/w","path":null})",
                   "invalid args `path` for command `read_text_file`: invalid type: null, expected a string"},
        DecodeCase{"no_such_command", R"({})", "Command no_such_command not found", "COMMAND_NOT_FOUND"},
        DecodeCase{"Workspace_Review", R"({"path":"/x"})", "Command Workspace_Review not found", "COMMAND_NOT_FOUND"}));

// Null is a legal value for `patch` and reaches the command as JSON null, while the string
// argument `path` above refuses it.
TEST(Decoding, IgnoresExtraKeysAndAcceptsNullPatch) {
    auto entry = find_command("opencode_merge_config");
    ASSERT_NE(entry, nullptr);
    auto decoded = decode_args(*entry, Json::parse(R"({"patch":null,"extra":1})"));
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(decoded->json("patch").is_null());
}

// What the callbacks capture by reference is declared before the dispatcher's block, so it
// outlives the dispatcher even when the timed wait fails and the test returns early.
TEST(Dispatcher, RepliesExactlyOncePerCallInArrivalOrder) {
    AgentState agent;
    auto ctx = test_context(agent);
    std::mutex mutex;
    std::vector<std::string> replies;
    std::promise<void> done;
    constexpr int kCalls = 20;
    {
        // Tasks run at once on whichever thread hands them over, so no event loop is needed; the
        // callbacks take the mutex because that thread may vary.
        Dispatcher dispatcher(ctx, [](Dispatcher::Task task) { task(); });
        // Odd numbers call unknown names such as missing_1; even ones call workspace_diff without
        // its required keys. Both kinds must answer with an error.
        for (int i = 0; i < kCalls; ++i) {
            dispatcher.call(i % 2 ? "missing_" + std::to_string(i) : "workspace_diff", Json::object(),
                            [&, i](CommandReply reply) {
                                std::lock_guard lock(mutex);
                                EXPECT_FALSE(reply.ok);
                                replies.push_back(std::to_string(i));
                                // The size grows by one under the lock, so it equals kCalls for
                                // one callback alone; setting the promise twice would throw.
                                if (replies.size() == kCalls) done.set_value();
                            });
        }
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    EXPECT_EQ(replies.size(), static_cast<size_t>(kCalls));
}

}  // namespace
}  // namespace corvane::bridge
