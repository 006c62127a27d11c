/*
 * Checks which program is asked to open a path or show it in its folder, and with exactly which
 * arguments. A FakeOpener records launches of the default handler, while FakeFileManager answers
 * ShowItems on a private session bus from a thread of its own. The tests read both records after
 * each call. The reveal test first points the session bus address at a socket that does not exist,
 * and only then builds FakeFileManager, whose constructor points it at the live bus.
 */
#include "platform/desktop.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/fake_opener.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

// mkdtemp writes the final name over the X's, so it needs a writable buffer of our own rather than
// a literal.
std::string temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-desktop-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

TEST(OpenWithDefaultHandler, PassesTheTargetAsOneArgumentWithoutAShell) {
    std::string dir = temp_folder();
    testing::FakeOpener opener(dir);
    // A shell would split this name at the spaces and the ampersand and run the substitution.
    // Passed directly, it arrives as one argument, character for character.
    const std::string target = dir + "/a & b \"c\" $(touch pwned) 'd'.txt";
    ASSERT_TRUE(open_with_default_handler(target).ok());
    EXPECT_EQ(opener.next_launch(), std::vector<std::string>{target});
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
    std::filesystem::remove_all(dir);
}

// A file manager on a private session bus that records what it was asked to show.
class FakeFileManager {
public:
    // Each early return leaves loop_ null, which is how ready() tells that the setup did not
    // finish.
    FakeFileManager() {
        // With --fork the daemon goes to the background once it has printed, so run_captured can
        // return. Its output is the address on the first line and the process id on the second.
        auto daemon =
            run_captured({.argv = {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}});
        if (!daemon || daemon->code != 0) return;
        std::istringstream lines(daemon->out);
        std::getline(lines, address_);
        lines >> daemon_pid_;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

        context_ = g_main_context_new();
        connection_ =
            g_dbus_connection_new_for_address_sync(address_.c_str(),
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, nullptr);
        if (!connection_) return;
        // GDBus delivers an object's calls to the context that is thread default when the object
        // is registered. Pushing context_ around the registration sends them to thread_, so they
        // are answered even while the test's thread is blocked inside reveal_in_file_manager.
        g_main_context_push_thread_default(context_);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
            "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable = {&FakeFileManager::on_call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable,
                                          this, nullptr, nullptr);
        // The registration keeps its own reference to the interface description, so the node can
        // go now.
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(context_);
        // Called synchronously and after the object is registered, so the request for the name has
        // been handled before the constructor returns and the first test call goes out.
        GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.FileManager1", 0u),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        loop_ = g_main_loop_new(context_, FALSE);
        thread_ = std::thread([this] { g_main_loop_run(loop_); });
    }

    // The loop is stopped and its thread joined first, since that thread uses the context and the
    // connection released after it.
    ~FakeFileManager() {
        if (loop_) {
            g_main_loop_quit(loop_);
            thread_.join();
            g_main_loop_unref(loop_);
        }
        if (connection_) g_object_unref(connection_);
        if (context_) g_main_context_unref(context_);
        // The daemon put itself in the background and would outlive the test. The check matters
        // because kill with 0 would signal the test's own process group.
        if (daemon_pid_ > 0) ::kill(daemon_pid_, SIGTERM);
    }

    bool ready() const { return loop_ != nullptr; }

    // Returns a copy under the lock, because on_call appends from the loop's thread.
    std::vector<std::string> shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        auto* manager = static_cast<FakeFileManager*>(self);
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        // "as" yields an iterator that has to be freed here, while "&s" borrows its text from
        // parameters.
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        const gchar* uri = nullptr;
        {
            // The paths are recorded before the reply is sent, so a caller that waited for the
            // reply finds them in shown().
            std::lock_guard lock(manager->mutex_);
            while (g_variant_iter_next(uris, "&s", &uri)) manager->shown_.push_back(uri);
        }
        g_variant_iter_free(uris);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::string address_;
    int daemon_pid_ = 0;
    GMainContext* context_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> shown_;
};

TEST(RevealInFileManager, AsksTheFileManagerAndFallsBackToTheFolder) {
    std::string dir = temp_folder();
    std::filesystem::create_directories(dir + "/sub folder");
    testing::FakeOpener opener(dir);

    // No session bus: the containing folder is opened instead.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/no-bus").c_str(), 1);
    ASSERT_TRUE(reveal_in_file_manager(dir + "/sub folder/file 1.txt").ok());
    EXPECT_EQ(opener.next_launch(), std::vector<std::string>{dir + "/sub folder"});
    // With a trailing slash the folder itself is the item to show, so the folder opened is its
    // parent, dir, and not "sub folder".
    ASSERT_TRUE(reveal_in_file_manager(dir + "/sub folder/").ok());
    EXPECT_EQ(opener.next_launch(), std::vector<std::string>{dir});

    // Must come after the fallback checks: from here on the session bus address leads to a bus
    // with a file manager on it.
    FakeFileManager manager;
    ASSERT_TRUE(manager.ready());
    ASSERT_TRUE(reveal_in_file_manager(dir + "/sub folder/file 1.txt").ok());
    // The file manager gets a URI, not a path, so each space becomes %20 while the slashes stay.
    EXPECT_EQ(manager.shown(), std::vector<std::string>{"file://" + dir + "/sub%20folder/file%201.txt"});
    // The fallback must not run as well once the file manager has answered. Both earlier launches
    // were already taken by next_launch.
    EXPECT_FALSE(opener.launched());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corvane::platform
