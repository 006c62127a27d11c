// Hand-offs to the Windows shell. The default handler is reached through ShellExecuteW, not
// "cmd /C start": cmd would read "&", "|" and "^" in a file name or address as commands.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <thread>

#include "platform/desktop.hpp"
#include "platform/process.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {

Result<void> open_with_default_handler(const std::string& target, OpenOptions) {
    const std::wstring wide = widen(target);
    // Values above 32 mean the handler was started; the others are error codes.
    auto code =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code <= 32) return fail(describe_os_error(code == 0 ? ERROR_OUTOFMEMORY : static_cast<int>(code)));
    return {};
}

Result<void> reveal_in_file_manager(const std::string& path) {
    SpawnOptions options;
    // Explorer parses its own command line: "/select," and the path as one word, untouched.
    std::string windows_path = path;
    for (auto& c : windows_path) {
        if (c == '/') c = '\\';
    }
    options.argv = {"explorer", "/select,\"" + windows_path + "\""};
    options.verbatim_arguments = true;
    auto child = spawn(options);
    if (!child) return std::move(child).take_error();
    std::thread([c = std::move(*child)]() mutable { (void)c->wait(); }).detach();
    return {};
}

}  // namespace corvane::platform
