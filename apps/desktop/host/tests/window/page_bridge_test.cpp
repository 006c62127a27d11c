/*
 * Sends JSON calls through PageBridge and a Dispatcher, as the page would, and compares the
 * replies. A call carries an id, a name and args; the reply repeats the id and holds ok and a
 * value, which on failure has a code and a message. Window operations need a window attached to
 * WindowCommands first, and ScriptedWindow plays that part with answers the test sets beforehand.
 * The last test builds its own command table to push broken bytes through both kinds of reply.
 */
#include "lib/window/page_bridge.hpp"

#include <gtest/gtest.h>

#include <future>

#include "lib/core/utf8.hpp"
#include "lib/window/window_commands.hpp"
#include "support/temp_files.hpp"

namespace corvane::window {
namespace {

// A window whose picker answers at once, as a user would.
class ScriptedWindow : public platform::WindowShell {
public:
    // What the picker returns; nullopt plays a user who cancels.
    std::optional<std::string> answer;
    platform::PickOptions seen;
    void pick_path(const platform::PickOptions& options,
                   std::function<void(std::optional<std::string>)> done) override {
        // The options are kept before done runs, and done runs before pick_path returns, so a test
        // can look at seen as soon as its call is answered.
        seen = options;
        done(answer);
    }
    void toggle_maximize() override {}
    std::optional<AppearanceChoice> chosen;
    // System reports Dark, as on a dark desktop. The scheme in the reply therefore differs from
    // the choice sent, and a bridge that merely echoed the choice would be caught.
    ColorScheme set_appearance(AppearanceChoice choice) override {
        chosen = choice;
        return choice == AppearanceChoice::Light ? ColorScheme::Light : ColorScheme::Dark;
    }
    void post_event(const std::string&) override {}
    bool notify(const std::string&, const std::string&, const std::string&) override { return false; }
};

class PageBridgeTest : public ::testing::Test {
protected:
    PageBridgeTest() : ctx{agent, {}, "https://vantorix.example", ""} {}

    // Sends one call and waits for its one reply.
    Json call(const Json& message) {
        // get() below blocks until a reply arrives, so a call that is never answered hangs the
        // test instead of failing it.
        std::promise<std::string> done;
        int replies = 0;
        page.handle(message.dump(), [&](std::string text) {
            // A second set_value on the same promise would throw. Counting instead lets the check
            // below report a duplicate reply, as long as it arrives before that check.
            if (++replies == 1) done.set_value(std::move(text));
        });
        Json reply = Json::parse(done.get_future().get());
        EXPECT_EQ(replies, 1);
        return reply;
    }

    // Replies run on the calling thread, as the UI thread would run them.
    static void run_now(std::function<void()> task) { task(); }

    // The order of these members matters, since they are built from top to bottom: ctx takes
    // agent, window_commands takes http, commands takes ctx and the window table, and page takes
    // commands.
    AgentState agent;
    HostContext ctx;
    net::HttpClient http{"https://vantorix.example"};
    WindowCommands window_commands{http};
    bridge::Dispatcher commands{ctx, &PageBridgeTest::run_now, window_commands.table()};
    PageBridge page{commands};
};

// A failure's reply value: its code and the text for the user.
Json failed(const char* code, const std::string& message) { return {{"code", code}, {"message", message}}; }

TEST_F(PageBridgeTest, RoutesCommandsAndWindowShellOperationsWithTheirIds) {
    EXPECT_EQ(
        call({{"id", 7}, {"name", "no_such_command"}, {"args", Json::object()}}),
        Json({{"id", 7}, {"ok", false}, {"value", failed("COMMAND_NOT_FOUND", "Command no_such_command not found")}}));
    // Command names are case-sensitive, so the capital V makes this an unknown command.
    EXPECT_EQ(call({{"id", 8}, {"name", "Vault_get"}, {"args", Json::object()}})["value"],
              failed("COMMAND_NOT_FOUND", "Command Vault_get not found"));
    // The "shell:" prefix leads to a different refusal: an unknown name there is "not offered",
    // not "not found".
    EXPECT_EQ(call({{"id", 9}, {"name", "shell:fs_read_file"}, {"args", Json::object()}})["value"],
              failed("COMMAND_NOT_OFFERED", "Command shell:fs_read_file is not offered by the window shell"));
    // This message has no args key, and still gets as far as the check for a window.
    EXPECT_EQ(call({{"id", 10}, {"name", "shell:window_toggle_maximize"}}),
              Json({{"id", 10},
                    {"ok", false},
                    {"value", failed("NO_WINDOW", "Command shell:window_toggle_maximize needs a window")}}));
    // A bare string has no id to repeat, so the reply carries null.
    EXPECT_EQ(call(Json("not an object")),
              Json({{"id", nullptr}, {"ok", false}, {"value", failed("MALFORMED_CALL", "malformed bridge call")}}));
}

TEST_F(PageBridgeTest, HttpStepsCheckTheScopeAndTheirArguments) {
    Json open = {{"id", 1},
                 {"name", "shell:http_open"},
                 {"args", {{"method", "GET"}, {"url", "https://example.org/"}, {"headers", Json::array()}}}};
    // The arguments are complete here, so the call reaches the scope check, which turns down a
    // host other than the configured one.
    EXPECT_EQ(call(open)["value"],
              failed("URL_NOT_ALLOWED", "url not allowed on the configured scope: https://example.org/"));
    // The same forbidden URL now gives INVALID_ARGS, which shows that arguments are checked before
    // the scope.
    open["args"].erase("headers");
    EXPECT_EQ(call(open)["value"],
              failed("INVALID_ARGS",
                     "invalid args `headers` for command `shell:http_open`: command shell:http_open missing required "
                     "key headers"));
    // No request was opened, so no body has this id.
    EXPECT_EQ(call({{"id", 2}, {"name", "shell:http_read"}, {"args", {{"rid", 12345}}}})["value"],
              failed("FAILED", "invalid body id"));
}

TEST_F(PageBridgeTest, PickerNeedsAWindowAndAnswersNullOnCancel) {
    Json pick = {{"id", 3}, {"name", "shell:dialog_open"}, {"args", {{"title", "选择工作区"}, {"directory", true}}}};
    EXPECT_EQ(call(pick)["value"], failed("NO_WINDOW", "Command shell:dialog_open needs a window"));

    // Attached by pointer: the window has to outlive the calls that use it.
    ScriptedWindow window;
    window_commands.attach_window(&window);
    window.answer = "/home/u/project";
    EXPECT_EQ(call(pick), Json({{"id", 3}, {"ok", true}, {"value", "/home/u/project"}}));
    EXPECT_EQ(window.seen.title, "选择工作区");
    EXPECT_EQ(window.seen.target, platform::PickOptions::Target::Folder);
    // A cancelled pick is answered with a null value, not with a failure code.
    window.answer.reset();
    pick["args"]["directory"] = false;
    EXPECT_EQ(call(pick)["value"], nullptr);
    EXPECT_EQ(window.seen.target, platform::PickOptions::Target::File);
}

// The preview reads a file outside the workspace only once the user has picked it in the dialog;
// a page that names the same path before does not get it.
TEST_F(PageBridgeTest, AFilePickedInTheDialogCanBePreviewedWhereverItLies) {
    corvane::testing::TempFolder dir;
    corvane::testing::write_file(dir / "ws/in.txt", "in");
    corvane::testing::write_file(dir / "notes.txt", "picked");
    // The same message is sent before and after the pick, so the different outcome can only come
    // from the dialog's answer.
    Json read = {
        {"id", 5}, {"name", "read_text_file"}, {"args", {{"workspace", dir / "ws"}, {"path", dir / "notes.txt"}}}};
    EXPECT_EQ(call(read),
              Json({{"id", 5}, {"ok", false}, {"value", failed("FAILED", "无法读取文件：文件不在工作区内")}}));

    ScriptedWindow window;
    window_commands.attach_window(&window);
    window.answer = dir / "notes.txt";
    // The reply is not looked at; the call is made for its effect on the read that follows. It
    // leaves out directory, which is therefore optional.
    call({{"id", 6}, {"name", "shell:dialog_open"}, {"args", {{"title", "添加上下文文件"}}}});
    EXPECT_EQ(call(read), Json({{"id", 5}, {"ok", true}, {"value", "picked"}}));
}

TEST_F(PageBridgeTest, TheAppearanceGoesToTheWindowWhichAnswersWithTheSchemeShown) {
    auto appearance = [&](const char* choice) {
        return call({{"id", 4}, {"name", "shell:window_appearance"}, {"args", {{"choice", choice}}}})["value"];
    };
    EXPECT_EQ(appearance("dark"), failed("NO_WINDOW", "Command shell:window_appearance needs a window"));
    ScriptedWindow window;
    window_commands.attach_window(&window);
    EXPECT_EQ(appearance("light"), "light");
    // "dark" is the scheme ScriptedWindow reports for System, so the reply carries the window's
    // answer and not the page's word.
    EXPECT_EQ(appearance("system"), "dark");
    EXPECT_EQ(window.chosen, AppearanceChoice::System);
    EXPECT_EQ(appearance("sepia"), failed("FAILED", "未知的外观：sepia"));
    // Still System from the call before: the unknown word was refused without reaching the window.
    EXPECT_EQ(window.chosen, AppearanceChoice::System);
}

// The web view reads a reply as UTF-8: output with broken bytes (an engine's, a command's) must
// reach it as valid text, with the broken bytes marked and the rest intact, answered or failed.
TEST(PageBridgeReplies, AreValidUtf8WhateverBytesTheBodyGave) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Plain text stands on both sides of the broken bytes, so a repair that takes too much shows
    // up. In "ok \xe4\xb8 end" two bytes of a three-byte character are followed by a space, and
    // that space has to survive.
    const std::vector<Case> cases = {
        {"a stray byte", "ok \xff end"},
        {"a character cut short", "ok \xe4\xb8 end"},
        {"a lone continuation byte", "ok \x80 end"},
        {"an overlong slash", "ok \xc0\xaf end"},
        {"an encoded surrogate", "ok \xed\xa0\x80 end"},
    };
    // One command returns the bytes as its value, the other fails with them. Both lambdas refer to
    // cases, which must therefore outlive the dispatcher.
    const std::vector<bridge::CommandEntry> table = {
        {"shell:echo_bytes",
         {{"index", bridge::ArgType::AnyJson}},
         bridge::Runs::OnCaller,
         bridge::ValueBody([&](HostContext&, const bridge::DecodedArgs& args) -> Result<Json> {
             return Json(cases.at(args.json("index").get<std::size_t>()).bytes);
         })},
        {"shell:fail_bytes",
         {{"index", bridge::ArgType::AnyJson}},
         bridge::Runs::OnCaller,
         bridge::ValueBody([&](HostContext&, const bridge::DecodedArgs& args) -> Result<Json> {
             const std::string& bytes = cases.at(args.json("index").get<std::size_t>()).bytes;
             // The bytes go in twice, as the message and as the detail, because both fields end up
             // in the reply and both are checked below.
             return fail("COMMAND_FAILED", bytes, bytes);
         })},
    };
    AgentState agent;
    HostContext ctx{agent, {}, "https://vantorix.example", ""};
    bridge::Dispatcher commands{ctx, [](std::function<void()> task) { task(); }, table};
    PageBridge page{commands};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const char* name : {"shell:echo_bytes", "shell:fail_bytes"}) {
            SCOPED_TRACE(std::string(cases[i].what) + " from " + name);
            std::string text;
            // The body runs on the caller and the dispatcher's tasks run inline, so text is
            // already filled when handle returns.
            page.handle(Json({{"id", 1}, {"name", name}, {"args", {{"index", i}}}}).dump(),
                        [&](std::string reply) { text = std::move(reply); });
            // Lossy decoding changes only invalid sequences, so text that comes through unchanged
            // was valid UTF-8.
            EXPECT_EQ(decode_utf8_lossy(text), text);
            const Json value = Json::parse(text)["value"];
            // A successful value is the string itself and a failed one is an object, so both are
            // brought into one list of strings to check.
            for (const Json& part :
                 value.is_string() ? Json::array({value}) : Json::array({value["message"], value["detail"]})) {
                const std::string got = part.get<std::string>();
                EXPECT_TRUE(got.starts_with("ok ") && got.ends_with(" end")) << got;
                // EF BF BD is U+FFFD, the replacement character, in UTF-8.
                EXPECT_NE(got.find("\xef\xbf\xbd"), std::string::npos) << got;
            }
        }
    }
}

}  // namespace
}  // namespace corvane::window
