/*
 * Opens a target with the user's default program, or shows a file in the file manager. Revealing
 * first asks the file manager over D-Bus, which can point at the item itself, and falls back to
 * opening the containing folder with xdg-open. A launch counts as successful once the program has
 * started; its exit status is dropped.
 */
#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "platform/desktop.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

// No null check is needed in these deleters, because unique_ptr calls its deleter only for a
// non-null pointer.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GVariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A file manager that does not answer within this time is treated as absent.
constexpr int kShowItemsTimeoutMs = 3000;

// Starts a program for the user and reaps it in the background without making anyone wait.
Result<void> launch_detached(std::vector<std::string> argv, Stdio streams) {
    SpawnOptions options;
    options.argv = std::move(argv);
    options.stdin_mode = streams;
    options.stdout_mode = streams;
    options.stderr_mode = streams;
    auto child = spawn(options);
    if (!child) return std::move(child).take_error();
    // The child moves into the thread, which outlives this call, so nothing local may be captured
    // by reference here.
    std::thread([c = std::move(*child)]() mutable { (void)c->wait(); }).detach();
    return {};
}

// Asks the session's file manager to show the item (org.freedesktop.FileManager1.ShowItems).
bool show_items_over_dbus(const std::string& absolute_path) {
    GError* raw_error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    GErrorPtr bus_error(raw_error);
    if (!bus) return false;

    raw_error = nullptr;
    GCharPtr uri(g_filename_to_uri(absolute_path.c_str(), nullptr, &raw_error));
    GErrorPtr uri_error(raw_error);
    // g_filename_to_uri refuses a relative path, which can arrive here if making it absolute
    // failed; returning false sends the caller to its fallback.
    if (!uri) return false;

    // The "^as" part of the format below reads a null-terminated array, hence the closing nullptr.
    const gchar* uris[] = {uri.get(), nullptr};
    raw_error = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1",
                                                  "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                                                  "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &raw_error));
    GErrorPtr call_error(raw_error);
    // The reply's content is not looked at: a non-null reply means the call succeeded, while an
    // error or a time-out gives null.
    return reply != nullptr;
}

// "/home/u/a.txt" gives "/home/u"; a bare "a.txt" has an empty parent and gives ".", so xdg-open
// always gets a folder argument.
std::string containing_folder(const std::filesystem::path& path) {
    std::filesystem::path parent = path.parent_path();
    return parent.empty() ? "." : parent.string();
}

}  // namespace

Result<void> open_with_default_handler(const std::string& target, OpenOptions options) {
    return launch_detached({"xdg-open", target}, options.inherit_streams ? Stdio::Inherit : Stdio::Null);
}

Result<void> reveal_in_file_manager(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    // Normalizing comes before the trailing slash is dropped because it can produce one: "/a/b/.."
    // becomes "/a/", which the next step turns into "/a". The root "/" is its own parent and stays
    // as it is.
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_parent_path()) absolute = absolute.parent_path();  // "dir/"
    if (show_items_over_dbus(absolute.string())) return {};
    return launch_detached({"xdg-open", containing_folder(absolute)}, Stdio::Null);
}

}  // namespace corvane::platform
