#include "local_model.hpp"

#include <gtest/gtest.h>

namespace vx {
namespace {

using nlohmann::json;

// Leaves out "tools" and "reasoning_effort" when they are empty, so the model sees an absent field
// and not an empty one. The user message is always at index 1, which the text-parts test relies
// on.
json request_with(const std::string& prompt, json tools = json::array(), const std::string& effort = "") {
    json r = {
        {"model", "m"},
        {"messages", json::array({{{"role", "system"}, {"content", "sys"}}, {{"role", "user"}, {"content", prompt}}})}};
    if (!tools.empty()) r["tools"] = tools;
    if (!effort.empty()) r["reasoning_effort"] = effort;
    return r;
}

json tools(std::initializer_list<const char*> names) {
    json list = json::array();
    for (const char* n : names)
        list.push_back({{"type", "function"}, {"function", {{"name", n}, {"parameters", json::object()}}}});
    return list;
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

struct ToolCase {
    const char* prompt;
    std::vector<const char*> offered;
    const char* tool;       // expected tool name, or "" for none
    const char* argument;   // expected JSON arguments
    const char* says = "";  // when no tool is called: text the reply must contain
};

class LocalModelTools : public ::testing::TestWithParam<ToolCase> {};

TEST_P(LocalModelTools, DirectiveCallsOfferedTool) {
    const auto& c = GetParam();
    json offered = json::array();
    for (const char* n : c.offered) offered.push_back({{"type", "function"}, {"function", {{"name", n}}}});
    const auto reply = local_model_reply(request_with(c.prompt, offered));
    ASSERT_EQ(reply.status, 200);
    if (std::string(c.tool).empty()) {
        EXPECT_TRUE(reply.tool_calls.empty());
        EXPECT_EQ(reply.finish_reason, "stop");
        EXPECT_FALSE(reply.content_text().empty());
        EXPECT_NE(reply.content_text().find(c.says), std::string::npos) << reply.content_text();
        return;
    }
    ASSERT_EQ(reply.tool_calls.size(), 1u);
    EXPECT_EQ(reply.tool_calls[0].name, c.tool);
    EXPECT_EQ(json::parse(reply.tool_calls[0].arguments), json::parse(c.argument));
    EXPECT_EQ(reply.finish_reason, "tool_calls");
}

INSTANTIATE_TEST_SUITE_P(
    Directives, LocalModelTools,
    ::testing::Values(ToolCase{"please\nrun: ls -la", {"bash", "read"}, "bash", R"({"command":"ls -la"})"},
                      ToolCase{"read: notes/a.md", {"read"}, "read", R"({"filePath":"notes/a.md"})"},
                      ToolCase{"fetch: https://example.com/x",
                               {"webfetch"},
                               "webfetch",
                               R"({"url":"https://example.com/x","format":"markdown"})"},
                      ToolCase{"write: out.txt\nline one\nline two",
                               {"write"},
                               "write",
                               R"({"filePath":"out.txt","content":"line one\nline two"})"},
                      ToolCase{"call: grep {\"pattern\":\"TODO\", \"path\": \"src\"}",
                               {"grep", "bash"},
                               "grep",
                               R"({"pattern":"TODO","path":"src"})"},
                      ToolCase{"call: todoread", {"todoread"}, "todoread", "{}"},
                      ToolCase{"call: glob{\"pattern\":\"*.md\"}", {"glob"}, "glob", R"({"pattern":"*.md"})"},
                      // The directive is ignored when the request does not offer the tool.
                      ToolCase{"run: ls", {"read"}, "", "{}", "没有提供 bash 工具"},
                      ToolCase{"call: question {}", {"grep"}, "", "{}", "没有提供 question 工具"},
                      ToolCase{"call: grep {pattern: TODO}", {"grep"}, "", "{}", "grep 的参数不是有效的 JSON"},
                      ToolCase{"call: grep [1]", {"grep"}, "", "{}", "grep 的参数不是有效的 JSON"},
                      ToolCase{"just chatting", {"bash"}, "", "{}"}));

TEST(LocalModel, SummarisesToolResultAfterCall) {
    // The history still contains "run: ls" and bash is still offered, yet no second call may
    // follow. Otherwise an agent loop would never end.
    json r = request_with("run: ls", tools({"bash"}));
    r["messages"].push_back(
        {{"role", "assistant"},
         {"content", nullptr},
         {"tool_calls",
          json::array({{{"id", "c1"}, {"type", "function"}, {"function", {{"name", "bash"}, {"arguments", "{}"}}}}})}});
    r["messages"].push_back({{"role", "tool"}, {"tool_call_id", "c1"}, {"content", "a.txt\n\nb.txt\nc.txt\nd.txt\n"}});
    const auto reply = local_model_reply(r);
    EXPECT_TRUE(reply.tool_calls.empty());
    // The blank line is not counted, which leaves 4 lines, and only the first three are shown, so
    // d.txt is missing from the text.
    EXPECT_EQ(reply.content_text(), "工具 bash 已完成，结果共 4 行：\na.txt\nb.txt\nc.txt");
}

TEST(LocalModel, LongSlowFailAndEffort) {
    const auto long_reply = local_model_reply(request_with("long: 250\nslow: 7"));
    // Each element of `content` is one piece, and "long: 250" asks for exactly that many.
    EXPECT_EQ(long_reply.content.size(), 250u);
    EXPECT_EQ(long_reply.delay_ms, 7);
    EXPECT_TRUE(long_reply.reasoning.empty());

    // Grouped pieces carry the same text; the last chunk holds the remainder.
    const auto grouped = local_model_reply(request_with("long: 25\npiece: 10"));
    // 25 pieces in groups of 10 make chunks of 10, 10 and 5. The five left over are "a ", "time.
    // ", "the ", "local " and "model".
    ASSERT_EQ(grouped.content.size(), 3u);
    EXPECT_EQ(grouped.content_text(), local_model_reply(request_with("long: 25")).content_text());
    EXPECT_EQ(grouped.content[2], "a time. the local model");

    const auto failed = local_model_reply(request_with("fail: 503"));
    EXPECT_EQ(failed.status, 503);
    EXPECT_FALSE(failed.error_message.empty());

    const auto low = local_model_reply(request_with("hi", {}, "low"));
    const auto high = local_model_reply(request_with("hi", {}, "high"));
    EXPECT_FALSE(low.reasoning.empty());
    // Only the order of the lengths is fixed, so the wording of the reasoning can change freely.
    EXPECT_GT(high.reasoning_text().size(), low.reasoning_text().size());
}

TEST(LocalModel, SayRepliesWithTheFollowingLinesVerbatim) {
    const std::string markdown = "## 结构\n\n- **src/**：代码\n    indented  \n\n```ts\nconst a = 1;\n```\nrun: ls";
    // "piece: 2" stands before "say:" and still takes effect, while the "run: ls" at the end of
    // the markdown is echoed even though bash is offered.
    const auto reply = local_model_reply(request_with("piece: 2\nsay:\n" + markdown, tools({"bash"})));
    EXPECT_TRUE(reply.tool_calls.empty());  // lines after it are text, not directives
    EXPECT_EQ(reply.content_text(), markdown);
    EXPECT_GT(reply.content.size(), 5u);  // still streamed in pieces
    // Nothing after "say:" gives an empty reply, not the default text.
    EXPECT_EQ(local_model_reply(request_with("say:")).content_text(), "");
}

TEST(LocalModel, ReadsTextPartsAndSplitsPieces) {
    json r = request_with("");
    // Message content may also be an array of typed parts; directives must be found in their text
    // as well.
    r["messages"][1]["content"] = json::array({{{"type", "text"}, {"text", "run: pwd"}}});
    EXPECT_EQ(local_model_reply(r).tool_calls.size(), 0u);  // not offered
    r["tools"] = tools({"bash"});
    ASSERT_EQ(local_model_reply(r).tool_calls.size(), 1u);

    // Spaces stay attached to the word before them, so joining the pieces restores the input, and
    // each Chinese character is a piece of its own.
    EXPECT_EQ(split_pieces("ab cd  好的"), (std::vector<std::string>{"ab ", "cd  ", "好", "的"}));
    EXPECT_EQ(count_tokens(""), 0);
    EXPECT_EQ(count_tokens("abcde"), 2);
}

}  // namespace
}  // namespace vx
