/*
 * Holds the host's commands in one constant table and finds them by name. An entry joins a name to
 * the arguments the page sends, the way the call is run and a handler that passes the decoded
 * arguments on to the engine, sandbox, workspace, secrets or signin code. The handlers capture
 * nothing, so what they work on reaches them through HostContext and DecodedArgs. A lookup gives a
 * pointer into the table or null, and the helpers at the end word the replies for names that
 * cannot be served.
 */
#include "lib/bridge/command_table.hpp"

#include <algorithm>

#include "lib/engine/engine_commands.hpp"
#include "lib/engine/engine_trust_commands.hpp"
#include "lib/sandbox/sandbox_commands.hpp"
#include "lib/secrets/keychain_commands.hpp"
#include "lib/secrets/vault_commands.hpp"
#include "lib/signin/qr_svg.hpp"
#include "lib/signin/signin_commands.hpp"
#include "lib/workspace/branches.hpp"
#include "lib/workspace/commit.hpp"
#include "lib/workspace/desktop_handoff.hpp"
#include "lib/workspace/diff.hpp"
#include "lib/workspace/file_walk.hpp"
#include "lib/workspace/hooks.hpp"
#include "lib/workspace/hunk_revert.hpp"
#include "lib/workspace/image_file.hpp"
#include "lib/workspace/init_git.hpp"
#include "lib/workspace/mention_paths.hpp"
#include "lib/workspace/revert.hpp"
#include "lib/workspace/review.hpp"
#include "lib/workspace/terminal_command.hpp"
#include "lib/workspace/text_preview.hpp"
#include "lib/workspace/turn_snapshots.hpp"
#include "lib/workspace/user_files.hpp"
#include "lib/workspace/worktrees.hpp"

namespace corvane::bridge {
namespace {

using A = DecodedArgs;
using H = HostContext;
// Short name for the commonest argument type, which keeps most argument lists on one line.
constexpr ArgType S = ArgType::String;

// An entry reads: name, arguments, run mode, handler. The keys are plain text on both sides, so
// the compiler does not notice when a handler asks for a key its argument list does not declare;
// change the two together, and pick the accessor that fits the declared type. For example,
// vault_set declares "account" and "value" as strings, and its handler reads just these two with
// str().
const std::vector<CommandEntry>& table() {
    // Built on the first call and kept until the program ends; C++ makes that first call
    // thread-safe. The vector is const, so it never grows or moves its entries, and the pointers
    // and spans handed out below stay valid.
    static const std::vector<CommandEntry> commands = {
        {"opencode_start",
         {{"apiKey", S},
          {"baseUrl", S},
          {"model", S},
          {"models", ArgType::StringList},
          {"imageModels", ArgType::OptionalStringList}},
         Runs::Sync,
         [](H& h, const A& a) {
             // Both lists are read with strings(), although models is declared as StringList and
             // imageModels as OptionalStringList. The first three arguments are all strings, so a
             // swapped pair would still compile.
             return engine::opencode_start(h, a.str("apiKey"), a.str("baseUrl"), a.str("model"), a.strings("models"),
                                           a.strings("imageModels"));
         }},
        {"opencode_stop", {}, Runs::Sync, [](H& h, const A&) { return engine::opencode_stop(h); }},
        {"opencode_forget", {}, Runs::Sync, [](H& h, const A&) { return engine::opencode_forget(h); }},
        {"opencode_merge_config",
         {{"patch", ArgType::AnyJson}, {"remove", ArgType::OptionalKeyPaths}},
         Runs::Sync,
         [](H& h, const A& a) { return engine::opencode_merge_config(h, a.json("patch"), a.key_paths("remove")); }},

        {"sandbox_status",
         {{"path", S}},
         Runs::Sync,
         [](H& h, const A& a) { return sandbox::sandbox_status(h, a.str("path")); }},
        {"sandbox_set_mode",
         {{"path", S}, {"mode", S}},
         Runs::Sync,
         [](H& h, const A& a) { return sandbox::sandbox_set_mode(h, a.str("path"), a.str("mode")); }},

        // Reads the workspace's folders: off the command thread; the choice is written in order.
        {"engine_config_status",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return engine::engine_config_status(h, a.str("path")); }},
        {"engine_config_trust",
         {{"path", S}, {"digest", S}, {"trusted", ArgType::OptionalBool}},
         Runs::Workspace,
         [](H& h, const A& a) {
             // Status is read on a worker and this choice is written on the workspace thread, so
             // sending one after the other does not order them. A caller that wants to see the new
             // state waits for this reply before it asks for engine_config_status.
             return engine::engine_config_trust(h, a.str("path"), a.str("digest"), a.flag("trusted"));
         }},

        // Off the command thread, so a slow git run or a huge file holds no other call: reads of
        // the workspace on workers of their own, changes to it and to its snapshots one at a
        // time in arrival order on the workspace thread.
        {"workspace_review",
         {{"path", S}, {"namesOnly", ArgType::OptionalBool}},
         Runs::Async,
         [](H& h, const A& a) {
             // The page's flag becomes a named depth here: namesOnly true gives NamesOnly, false
             // gives Counted.
             return workspace::workspace_review(
                 h, a.str("path"),
                 a.flag("namesOnly") ? workspace::ReviewDepth::NamesOnly : workspace::ReviewDepth::Counted);
         }},
        {"workspace_diff",
         {{"path", S}, {"file", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::workspace_diff(h, a.str("path"), a.str("file")); }},
        {"workspace_init_git",
         {{"path", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::workspace_init_git(h, a.str("path")); }},
        {"workspace_files",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::workspace_files(h, a.str("path")); }},
        {"workspace_paths",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::workspace_paths(h, a.str("path")); }},
        {"workspace_path_info",
         {{"path", S}, {"file", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::workspace_path_info(h, a.str("path"), a.str("file")); }},
        {"read_text_file",
         {{"workspace", S}, {"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::read_text_file(h, a.str("workspace"), a.str("path")); }},
        {"read_image_file",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::read_image_file(h, a.str("path")); }},
        {"run_command",
         {{"path", S}, {"command", S}, {"id", ArgType::OptionalString}},
         Runs::Async,
         [](H& h, const A& a) {
             // The id is read with maybe_str because run_command may be sent without one, while
             // stop_command declares its id as a plain String.
             return workspace::run_command(h, a.str("path"), a.str("command"), a.maybe_str("id"));
         }},
        // At once on the caller: a stop must not wait behind a slow review on the command thread.
        {"stop_command",
         {{"id", S}},
         Runs::OnCaller,
         [](H& h, const A& a) { return workspace::stop_command(h, a.str("id")); }},
        {"workspace_revert",
         {{"path", S}, {"file", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::workspace_revert(h, a.str("path"), a.str("file")); }},
        {"workspace_revert_hunk",
         {{"path", S}, {"file", S}, {"hunk", S}},
         Runs::Workspace,
         [](H& h, const A& a) {
             // The hunk travels as text, like the path and the file, so only the order of the
             // arguments keeps the three apart.
             return workspace::workspace_revert_hunk(h, a.str("path"), a.str("file"), a.str("hunk"));
         }},
        {"workspace_commit",
         {{"path", S}, {"files", ArgType::StringList}, {"message", S}, {"amend", ArgType::OptionalBool}},
         Runs::Workspace,
         [](H& h, const A& a) {
             // One command serves both kinds of commit: amend true gives Amend, false gives New.
             const auto kind = a.flag("amend") ? workspace::CommitKind::Amend : workspace::CommitKind::New;
             // The kind is passed last, after the path, the files and the message, so the files
             // and the message are handed over in the same way whichever kind was chosen.
             return workspace::workspace_commit(h, a.str("path"), a.strings("files"), a.str("message"), kind);
         }},
        {"workspace_git_identity",
         {{"path", S}, {"name", S}, {"email", S}, {"scope", S}},
         Runs::Workspace,
         [](H& h, const A& a) -> Result<Json> {
             // The scope arrives as text and is turned into its typed form first, so the identity
             // call below is reached only with a scope that identity_scope has produced. The
             // lambda states its return type because this step can leave it early with an error
             // instead of a Json reply.
             CORVANE_TRY(auto scope, workspace::identity_scope(a.str("scope")));
             return workspace::workspace_git_identity(h, a.str("path"), a.str("name"), a.str("email"), scope);
         }},
        {"worktree_create",
         {{"path", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::worktree_create(h, a.str("path")); }},
        {"worktree_list",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::worktree_list(h, a.str("path")); }},
        {"worktree_status",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::worktree_status(h, a.str("path")); }},
        {"worktree_merge",
         {{"path", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::worktree_merge(h, a.str("path")); }},
        {"worktree_merge_abort",
         {{"path", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::worktree_merge_abort(h, a.str("path")); }},
        {"worktree_remove",
         {{"path", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::worktree_remove(h, a.str("path")); }},
        {"worktree_prune",
         {{"path", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::worktree_prune(h, a.str("path")); }},
        {"workspace_hooks",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::workspace_hooks(h, a.str("path")); }},
        {"workspace_hooks_allow",
         {{"path", S}, {"digest", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::workspace_hooks_allow(h, a.str("path"), a.str("digest")); }},
        {"workspace_branches",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::workspace_branches(h, a.str("path")); }},
        {"workspace_branch_create",
         {{"path", S}, {"name", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::workspace_branch_create(h, a.str("path"), a.str("name")); }},
        {"workspace_branch_switch",
         {{"path", S}, {"name", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::workspace_branch_switch(h, a.str("path"), a.str("name")); }},
        // Waits on the network: on a worker, so the workspace's other changes do not wait for it.
        {"workspace_push",
         {{"path", S}},
         Runs::Async,
         [](H& h, const A& a) { return workspace::workspace_push(h, a.str("path")); }},
        {"turn_snapshot",
         {{"path", S}},
         Runs::Workspace,
         [](H& h, const A& a) { return workspace::turn_snapshot(h, a.str("path")); }},
        {"turn_record",
         {{"path", S}, {"key", S}, {"before", S}, {"after", S}},
         Runs::Workspace,
         [](H& h, const A& a) {
             // All four values are strings, so swapping before and after would compile and record
             // the turn the wrong way round.
             return workspace::turn_record(h, a.str("path"), a.str("key"), a.str("before"), a.str("after"));
         }},
        {"turn_changes",
         {{"path", S}, {"key", S}, {"direction", S}},
         Runs::Workspace,
         [](H& h, const A& a) -> Result<Json> {
             // As with the identity scope, the text is parsed before any work on the turn begins,
             // and turn_changes itself never sees the raw word.
             CORVANE_TRY(auto direction, workspace::turn_direction(a.str("direction")));
             // Shares the workspace thread with turn_record and turn_apply. With calls taken in
             // arrival order, a turn_changes sent after a turn_record for the same key runs once
             // that record call has finished.
             return workspace::turn_changes(h, a.str("path"), a.str("key"), direction);
         }},
        {"turn_apply",
         {{"path", S}, {"key", S}, {"direction", S}, {"keep", ArgType::StringList}},
         Runs::Workspace,
         [](H& h, const A& a) -> Result<Json> {
             // Uses the same parser as turn_changes, so both commands accept the same words for a
             // direction.
             CORVANE_TRY(auto direction, workspace::turn_direction(a.str("direction")));
             return workspace::turn_apply(h, a.str("path"), a.str("key"), direction, a.strings("keep"));
         }},
        {"open_path",
         {{"path", S}},
         Runs::Sync,
         [](H& h, const A& a) { return workspace::open_path(h, a.str("path")); }},
        {"reveal_path",
         {{"path", S}},
         Runs::Sync,
         [](H& h, const A& a) { return workspace::reveal_path(h, a.str("path")); }},
        {"open_external",
         {{"url", S}},
         Runs::Sync,
         [](H& h, const A& a) { return workspace::open_external(h, a.str("url")); }},
        {"default_workspace", {}, Runs::Sync, [](H& h, const A&) { return workspace::default_workspace(h); }},
        {"save_session_file",
         {{"name", S}, {"content", S}},
         Runs::Sync,
         [](H& h, const A& a) { return workspace::save_session_file(h, a.str("name"), a.str("content")); }},
        {"install_skill",
         {{"name", S}, {"content", S}, {"replace", ArgType::OptionalBool}},
         Runs::Sync,
         [](H& h, const A& a) {
             // The page's flag becomes a named choice: replace true gives Replace, false gives
             // Keep, so the call says what happens to a skill that is already there.
             return workspace::install_skill(
                 h, a.str("name"), a.str("content"),
                 a.flag("replace") ? workspace::ExistingSkill::Replace : workspace::ExistingSkill::Keep);
         }},

        {"vault_get",
         {{"account", S}},
         Runs::Sync,
         [](H& h, const A& a) { return secrets::vault_get(h, a.str("account")); }},
        {"vault_set",
         {{"account", S}, {"value", S}},
         Runs::Sync,
         [](H& h, const A& a) { return secrets::vault_set(h, a.str("account"), a.str("value")); }},
        {"vault_delete",
         {{"account", S}},
         Runs::Sync,
         [](H& h, const A& a) { return secrets::vault_delete(h, a.str("account")); }},
        {"keychain_get",
         {{"service", S}, {"account", S}},
         Runs::Sync,
         [](H& h, const A& a) { return secrets::keychain_get(h, a.str("service"), a.str("account")); }},
        {"keychain_set",
         {{"service", S}, {"account", S}, {"value", S}},
         Runs::Sync,
         [](H& h, const A& a) { return secrets::keychain_set(h, a.str("service"), a.str("account"), a.str("value")); }},
        {"keychain_delete",
         {{"service", S}, {"account", S}},
         Runs::Sync,
         [](H& h, const A& a) { return secrets::keychain_delete(h, a.str("service"), a.str("account")); }},
        {"google_login",
         {{"apiBase", S}},
         Runs::Async,
         [](H& h, const A& a) { return signin::google_login(h, a.str("apiBase")); }},
        {"alipay_login",
         {{"apiBase", S}},
         Runs::Async,
         [](H& h, const A& a) { return signin::alipay_login(h, a.str("apiBase")); }},
        {"qr_svg", {{"data", S}}, Runs::Sync, [](H& h, const A& a) { return signin::qr_svg(h, a.str("data")); }},
    };
    // Returned by reference, so callers share the one table and nothing is copied per lookup.
    return commands;
}

}  // namespace

// A view that owns nothing; it stays valid because the vector behind it lives as long as the
// program. Its order is the order written above, which is also the order describe_commands prints.
std::span<const CommandEntry> command_table() { return table(); }

// Searches the host's own table only. A window shell command is found by passing its table to the
// overload below.
const CommandEntry* find_command(const std::string& name) { return find_command(name, table()); }

// Goes through the entries from the front, so if a name were listed twice the first entry would
// win and the second would never be reached. An empty span gives null. The pointer refers to the
// caller's storage and must not outlive it.
const CommandEntry* find_command(const std::string& name, std::span<const CommandEntry> commands) {
    // Compares the whole name, case included: "vault_get" is found, "Vault_get" and "vault" are
    // not.
    auto it = std::find_if(commands.begin(), commands.end(), [&](const CommandEntry& c) { return name == c.name; });
    // A span's iterator need not be a plain pointer, so the entry's address is taken through it.
    // The end has no entry behind it and must be caught first.
    return it == commands.end() ? nullptr : &*it;
}

// For the name "foo" the text is "Command foo not found". The name is repeated exactly as it was
// given.
std::string not_found_text(const std::string& name) { return "Command " + name + " not found"; }

// Decides by the prefix alone, without looking in a table: "shell:x" counts whether or not such a
// command exists, "shell" without the colon does not. No name in the host's table starts this way,
// and a new one must not either, or the two groups could no longer be told apart.
bool is_window_shell_name(const std::string& name) { return name.starts_with("shell:"); }

// Worded differently from not_found_text, so a reader of the message can tell a name the window
// shell does not offer from one that was not found.
std::string not_offered_text(const std::string& name) {
    return "Command " + name + " is not offered by the window shell";
}

// Gives a whole Error and not just a text, so callers can tell this case by the code kNoWindow
// without comparing messages.
Error needs_window(const std::string& name) { return fail(kNoWindow, "Command " + name + " needs a window"); }

}  // namespace corvane::bridge
