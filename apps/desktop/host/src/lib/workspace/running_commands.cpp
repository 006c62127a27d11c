#include "lib/workspace/running_commands.hpp"

#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/process.hpp"

namespace corvane::workspace {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, int> running;
    // Stops that arrived before their command started; few, since the page sends a stop only
    // for a command it is waiting on.
    std::set<std::string> stopped_early;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

bool note_running(const std::string& id, int group_leader) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.stopped_early.erase(id) > 0) return false;
    r.running[id] = group_leader;
    return true;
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
    if (found == r.running.end()) {
        r.stopped_early.insert(id);
        return false;
    }
    (void)platform::kill_process_group(found->second);
    return true;
}

}  // namespace corvane::workspace
