#pragma once
// The terminal's commands that are still running, by the id the page gave each, so that a later
// call can end one (with everything it started) while run_command is still waiting for it.
#include <string>

namespace corvane::workspace {

/// Takes `id` for a command about to start. False when a command under that id still runs.
bool reserve_id(const std::string& id);

/// Notes the started command's process group under its reserved id. False when a stop arrived
/// while it was starting: the caller ends it at once.
bool note_running(const std::string& id, int group_leader);

/// Gives the id back once its command has ended (or could not start).
void note_ended(const std::string& id);

/// Ends the command's whole process group. False, and nothing kept, when no command holds the id.
bool stop_running(const std::string& id);

}  // namespace corvane::workspace
