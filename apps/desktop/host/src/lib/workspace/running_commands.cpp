/*
 * Keeps one mutex-guarded table of commands, from the moment an id is reserved until it is given
 * back. The caller reserves, spawns, notes the process group and finally releases, while another
 * thread may ask for a stop in between. A stop that comes before the group is known is only
 * remembered, and note_running passes it on.
 */
#include "lib/workspace/running_commands.hpp"

#include <mutex>
#include <unordered_map>

#include "platform/process.hpp"

namespace corvane::workspace {
namespace {

struct Running {
    int group_leader = 0;  // 0 while the command is starting
    bool stop_asked = false;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, Running> running;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

bool reserve_id(const std::string& id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running.try_emplace(id).second;
}

bool note_running(const std::string& id, int group_leader) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    Running& command = r.running[id];
    command.group_leader = group_leader;
    return !command.stop_asked;
}

void note_ended(const std::string& id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.running.erase(id);
}

bool stop_running(const std::string& id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.running.find(id);
    if (found == r.running.end()) return false;
    found->second.stop_asked = true;
    // 0 is no group to kill: the flag set above makes note_running return false instead.
    if (found->second.group_leader != 0) (void)platform::kill_process_group(found->second.group_leader);
    return true;
}

}  // namespace corvane::workspace
