#pragma once
// Snapshots of a workspace taken before and after each agent turn, kept in a private git
// directory in the app's data folder whose work tree is the workspace. A turn can then be undone
// and redone exactly, in any folder, with or without a repository of its own, and no ".git" is
// ever made in it. Agent commands cannot reach the app's data folder.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// Files larger than this are left out of snapshots (and so out of undo); ignored ones too.
inline constexpr std::uintmax_t kSnapshotFileLimit = std::uintmax_t{2} * 1024 * 1024;

/// Undo puts back what the turn started from; Redo what it left.
enum class TurnDirection { Undo, Redo };

/// "undo" or "redo", as the page names them.
Result<TurnDirection> turn_direction(const std::string& name);

/// The workspace as it is now: {"tree": id}.
Result<Json> turn_snapshot(HostContext& ctx, const std::string& path);

/// Keeps a turn's two snapshots under `key` (the engine's id of the turn's user message), so
/// they outlive the app and the store's clean-ups.
Result<Json> turn_record(HostContext& ctx, const std::string& path, const std::string& key, const std::string& before,
                         const std::string& after);

/// What putting the turn's files the given way would change: {"files": [{"path", "status"
/// ("added", "modified" or "deleted", as the turn did it), "added", "removed", "changed_since"}],
/// "skipped": [files over the size limit]}. "changed_since": the file is no longer as the turn
/// left it (Undo) or as the undo left it (Redo), so the user edited it meanwhile.
Result<Json> turn_changes(HostContext& ctx, const std::string& path, const std::string& key, TurnDirection direction);

/// Puts every file the turn changed the given way, except the paths in `keep`, which stay as they
/// are (another conversation's turn changed them too). A file changed since goes to the trash
/// first, so no edit of the user's is lost. Answers with the changes as turn_changes saw them.
Result<Json> turn_apply(HostContext& ctx, const std::string& path, const std::string& key, TurnDirection direction,
                        const std::vector<std::string>& keep = {});

}  // namespace corvane::workspace
