#pragma once
// The window shell: one window with an embedded web view that shows the front end, serves it the
// embedded files, carries its bridge calls and keeps it on its own origin. gtk.*.cpp implements it
// on GTK 4 + WebKitGTK; a WebView2 or WKWebView window shell implements the same entry points.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/core/result.hpp"
#include "lib/window/appearance.hpp"

namespace corvane::platform {

struct PickOptions {
    enum class Target { Folder, File };
    std::string title;
    Target target = Target::Folder;
};

/// Window services behind the window shell's commands. UI thread only.
class WindowShell {
public:
    virtual ~WindowShell() = default;
    /// Shows the system picker for one folder or file; `done` gets the path, or nothing on cancel.
    virtual void pick_path(const PickOptions& options, std::function<void(std::optional<std::string>)> done) = 0;
    virtual void toggle_maximize() = 0;
    /// Follows the desktop's light or dark preference, or holds the page's choice; the frame, the
    /// pickers and the page's prefers-color-scheme follow. Returns the scheme now shown.
    virtual window::ColorScheme set_appearance(window::AppearanceChoice choice) = 0;
    /// Hands the page a host event, {"event", "detail"} as JSON text; dropped while the page shown
    /// may not use the bridge.
    virtual void post_event(const std::string& text) = 0;
    /// Raises a desktop notification unless the window has the user's attention; whether it did.
    /// Clicking it brings the window forward and posts {"event":"notification-activated",
    /// "detail":{"tag"}} to the page.
    virtual bool notify(const std::string& title, const std::string& body, const std::string& tag) = 0;
};

enum class NavigationVerdict { Allow, OpenExternally, Refuse };

struct AssetResponse {
    std::string mime_type;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct AppOptions {
    /// Reverse-DNS id, name and "major.minor.patch" version the system and web drivers see.
    std::string application_id;
    std::string application_name;
    std::string application_version;
    std::string title;
    int width = 0, height = 0, min_width = 0, min_height = 0;
    /// The custom scheme whose requests `serve_asset` answers ("corvane").
    std::string asset_scheme;
    /// What the view loads first.
    std::string start_url;
    /// Runs in the page's own world before its scripts (announces the host).
    std::string announcement_script;
    /// Where the web view keeps local storage and its cache.
    std::string data_dir;
    std::string cache_dir;
    /// Set by the web driver that launched us; the view is then controlled by automation.
    bool automation = false;
    /// Prints the epoch milliseconds of the page's first paint, of the start-up stages before it
    /// and the page's own load timings (startup benchmark).
    bool report_first_paint = false;
};

struct AppHooks {
    std::function<Result<AssetResponse>(const std::string& path)> serve_asset;
    /// Whether a page at this URL may use the bridge.
    std::function<bool(const std::string& page_url)> bridge_allowed;
    /// Where a navigation of the view or of a frame may go.
    std::function<NavigationVerdict(const std::string& url, bool user_gesture)> decide_navigation;
    /// Hands a web address to the system browser.
    std::function<void(const std::string& url)> open_externally;
    /// One bridge call as JSON text; `reply` is called exactly once, on the UI thread.
    std::function<void(const std::string& text, std::function<void(std::string)> reply)> on_call;
    /// The window exists (and stays until the loop ends).
    std::function<void(WindowShell&)> on_window;
    /// Application exit, after the last window closed.
    std::function<void()> on_exit;
};

/// Builds the window and runs the event loop until it ends. Fails when the window cannot be built.
Result<void> run_app(const AppOptions& options, const AppHooks& hooks);

/// Prints that start-up reached `stage`, in epoch milliseconds (startup benchmark).
void report_stage(const char* stage, const char* detail = "");

/// Queues a task onto the UI thread; callable from any thread.
void post_to_ui(std::function<void()> task);

}  // namespace corvane::platform
