#pragma once
// The terminal's commands that are still running, by the id the page gave each, so that a later
// call can end one (with everything it started) while run_command is still waiting for it.
#include <string>

namespace corvane::workspace {

/// Notes a started command's process group under `id`. False when the page already asked to
/// stop that id (the stop arrived before the command started): the caller ends it at once.
bool note_running(const std::string& id, int group_leader);

/// Forgets the id once its command has ended.
void note_ended(const std::string& id);

/// Ends the command's whole process group. False when no command runs under the id.
bool stop_running(const std::string& id);

}  // namespace corvane::workspace
