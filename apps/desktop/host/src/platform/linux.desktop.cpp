#include <thread>

#include "platform/desktop.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

// Starts a program for the user and reaps it in the background without making anyone wait.
Result<void> launch_detached(std::vector<std::string> argv) {
    SpawnOptions options;
    options.argv = std::move(argv);
    auto child = spawn(options);
    if (!child) return std::move(child).take_error();
    std::thread([c = std::move(*child)]() mutable { (void)c->wait(); }).detach();
    return {};
}

}  // namespace

Result<void> open_with_default_handler(const std::string& target) {
    return launch_detached({"xdg-open", target});
}

Result<void> reveal_in_file_manager(const std::string& path) {
    // Opening the containing folder is the plain fallback; the workspace commands may refine this.
    auto slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? path : (slash == 0 ? "/" : path.substr(0, slash));
    return launch_detached({"xdg-open", folder});
}

}  // namespace corvane::platform
