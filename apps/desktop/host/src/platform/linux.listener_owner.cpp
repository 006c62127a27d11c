// The kernel's socket tables name each listening socket's inode; a process's descriptors name
// the inodes of the sockets it holds.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/listener_owner.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

constexpr const char* kListenState = "0A";

// Inodes of the listening sockets on `port` in one table ("/proc/net/tcp" or "tcp6"); a table
// that does not exist (no IPv6) has none.
void add_listeners(const std::string& table, std::uint16_t port, std::vector<unsigned long>& inodes) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
              inode)) {
            continue;
        }
        auto colon = local.rfind(':');
        if (state != kListenState || colon == std::string::npos) continue;
        unsigned long local_port = 0;
        const char* digits = local.data() + colon + 1;
        auto [end, error] = std::from_chars(digits, local.data() + local.size(), local_port, 16);
        if (error == std::errc() && end == local.data() + local.size() && local_port == port) inodes.push_back(inode);
    }
}

}  // namespace

Result<ListenerOwner> loopback_listener_owner(std::uint16_t port, int pid) {
    std::vector<unsigned long> listeners;
    // This process's view of the tables: the child shares its network namespace.
    add_listeners("/proc/net/tcp", port, listeners);
    add_listeners("/proc/net/tcp6", port, listeners);
    if (listeners.empty()) return ListenerOwner::None;

    const std::string fd_folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* folder = ::opendir(fd_folder.c_str());
    if (!folder) {
        if (errno == ENOENT) return ListenerOwner::Other;
        return fail(describe_os_error(errno));
    }
    std::set<unsigned long> held;
    while (const dirent* entry = ::readdir(folder)) {
        char target[PATH_MAX];
        const std::string link = fd_folder + "/" + entry->d_name;
        ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;  // "." and "..", or a descriptor closed meanwhile
        std::string text(target, static_cast<std::size_t>(length));
        unsigned long inode = 0;
        if (text.starts_with("socket:[") &&
            std::from_chars(text.data() + 8, text.data() + text.size(), inode).ec == std::errc()) {
            held.insert(inode);
        }
    }
    ::closedir(folder);
    for (auto inode : listeners) {
        if (!held.contains(inode)) return ListenerOwner::Other;
    }
    return ListenerOwner::Process;
}

}  // namespace corvane::platform
