// The window shell on GTK 4 + WebKitGTK 6.0: one application window holding one web view.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/environment.hpp"
#include "lib/core/utf8.hpp"
#include "lib/net/loopback_proxy.hpp"
#include "lib/workspace/dropped_files.hpp"
#include "platform/desktop_notifications.hpp"
#include "platform/gtk.appearance.hpp"
#include "platform/gtk.dialogs.hpp"
#include "platform/gtk.first_paint.hpp"
#include "platform/gtk.memory_release.hpp"
#include "platform/gtk.object.hpp"
#include "platform/gtk.ui_thread.hpp"
#include "platform/window.hpp"

namespace corvane::platform {
namespace {

// The bridge's script runs in a world of its own, so page scripts cannot reach the message
// handler; it is injected into the top frame only and relays calls made by the page's
// CustomEvents while the top frame shows a trusted origin. A same-origin child frame that ran
// script could dispatch on `parent.document`: the page's content policy allows no frame, and
// the script also takes a call only on the top document while that document holds no frame.
constexpr const char* kBridgeWorld = "corvane-bridge";
constexpr const char* kBridgeHandler = "corvane";

std::string bridge_script() {
    return R"JS((() => {
  const handler = window.webkit.messageHandlers.corvane;
  document.addEventListener("corvane:call", (event) => {
    const text = event.detail;
    if (typeof text !== "string" || window.top !== window) return;
    // The page itself never holds a frame; while one exists, a call may be the frame's.
    if (event.target !== document || window.frames.length !== 0) return;
    handler.postMessage(text);
  });
})();)JS";
}

// The page's background in each scheme: what the view shows before the page's first frame.
const GdkRGBA kLightBackground{0xfb / 255.0f, 0xfb / 255.0f, 0xfb / 255.0f, 1};
const GdkRGBA kDarkBackground{0x18 / 255.0f, 0x17 / 255.0f, 0x16 / 255.0f, 1};

std::string json_string_literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// WebKit follows the environment's proxy for every host. The user's proxy keeps serving the
// outside world, but loopback (the engine with its password, the local service) goes direct.
void keep_loopback_off_the_proxy(WebKitNetworkSession* session) {
    const std::string every = environment_text("all_proxy", "ALL_PROXY");
    const std::string http = environment_text("http_proxy", "HTTP_PROXY");
    const std::string https = environment_text("https_proxy", "HTTPS_PROXY");
    if (every.empty() && http.empty() && https.empty()) return;  // no proxy in the environment: the default stands

    const std::vector<std::string> ignored = net::no_proxy_hosts_with_loopback();
    std::vector<const char*> hosts;
    for (const auto& host : ignored) hosts.push_back(host.c_str());
    hosts.push_back(nullptr);
    std::unique_ptr<WebKitNetworkProxySettings, decltype(&webkit_network_proxy_settings_free)> settings(
        webkit_network_proxy_settings_new(every.empty() ? nullptr : every.c_str(), hosts.data()),
        &webkit_network_proxy_settings_free);
    if (!http.empty()) webkit_network_proxy_settings_add_proxy_for_scheme(settings.get(), "http", http.c_str());
    if (!https.empty()) webkit_network_proxy_settings_add_proxy_for_scheme(settings.get(), "https", https.c_str());
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings.get());
}

void report_stage_if(bool on, const char* stage, const char* detail = "") {
    if (on) platform::report_stage(stage, detail);
}

class GtkWindowShell final : public WindowShell {
public:
    GtkWindowShell(GtkApplication* app, const AppOptions& options, const AppHooks& hooks)
        : options_(options), hooks_(hooks) {
        report_stage_if(options.report_first_paint, "window-start");
        appearance_ = std::make_unique<WindowAppearance>([this](window::ColorScheme scheme) { paint(scheme); });
        context_.reset(webkit_web_context_new());
        // One page that never navigates away: no back-forward cache and the smallest memory caches.
        webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        webkit_web_context_register_uri_scheme(context_.get(), options.asset_scheme.c_str(),
                                               &GtkWindowShell::on_asset_request, this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
        webkit_security_manager_register_uri_scheme_as_secure(security, options.asset_scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options.asset_scheme.c_str());
        if (options.automation) {
            webkit_web_context_set_automation_allowed(context_.get(), TRUE);
            signals_.emplace_back(context_.get(), "automation-started",
                                  G_CALLBACK(&GtkWindowShell::on_automation_started), this);
        }

        session_.reset(webkit_network_session_new(options.data_dir.c_str(), options.cache_dir.c_str()));
        keep_loopback_off_the_proxy(session_.get());
        content_.reset(webkit_user_content_manager_new());
        add_script(options.announcement_script.c_str(), nullptr);
        add_script(bridge_script().c_str(), kBridgeWorld);
        webkit_user_content_manager_register_script_message_handler(content_.get(), kBridgeHandler, kBridgeWorld);
        signals_.emplace_back(content_.get(), "script-message-received::corvane",
                              G_CALLBACK(&GtkWindowShell::on_bridge_message), this);
        if (options.report_first_paint) {
            add_script(kFirstPaintScript, kBridgeWorld);
            webkit_user_content_manager_register_script_message_handler(content_.get(), kFirstPaintHandler,
                                                                        kBridgeWorld);
            signals_.emplace_back(content_.get(), "script-message-received::corvaneFirstPaint",
                                  G_CALLBACK(&GtkWindowShell::on_first_paint), this);
        }

        GObjectPtr<WebKitSettings> settings(webkit_settings_new());
        webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
#ifdef CORVANE_DEV_SERVER
        webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
#endif

        view_ = retain(WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "network-session", session_.get(),
                         "user-content-manager", content_.get(), "settings", settings.get(),
                         "is-controlled-by-automation", static_cast<gboolean>(options.automation), nullptr)));
        signals_.emplace_back(view_.get(), "decide-policy", G_CALLBACK(&GtkWindowShell::on_decide_policy), this);
        signals_.emplace_back(view_.get(), "script-dialog", G_CALLBACK(&GtkWindowShell::on_script_dialog), this);
        signals_.emplace_back(view_.get(), "close", G_CALLBACK(&GtkWindowShell::on_close), this);
        signals_.emplace_back(view_.get(), "web-process-terminated", G_CALLBACK(&GtkWindowShell::on_web_process_ended),
                              this);
        signals_.emplace_back(view_.get(), "load-changed", G_CALLBACK(&GtkWindowShell::on_load_changed), this);
        gtk_widget_set_size_request(GTK_WIDGET(view_.get()), options.min_width, options.min_height);
        paint(appearance_->scheme());

        window_ = retain(GTK_WINDOW(gtk_application_window_new(app)));
        gtk_window_set_title(window_.get(), options.title.c_str());
        gtk_window_set_default_size(window_.get(), options.width, options.height);
        gtk_window_set_child(window_.get(), GTK_WIDGET(view_.get()));
        // The web view shows the page dropped files without their paths (or not at all): the
        // window takes file drops before the view does and tells the page what was dropped.
        // A file manager suggests copy, move (Shift) or link: the window takes each as a copy, so
        // a move never reaches the web view, which would take it and have the source delete the
        // user's files.
        GdkContentFormats* files = gdk_content_formats_new_for_gtype(GDK_TYPE_FILE_LIST);
        GtkDropTargetAsync* drop = gtk_drop_target_async_new(
            files, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
        gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
        signals_.emplace_back(drop, "drag-enter", G_CALLBACK(&GtkWindowShell::on_files_over), this);
        signals_.emplace_back(drop, "drag-motion", G_CALLBACK(&GtkWindowShell::on_files_over), this);
        signals_.emplace_back(drop, "drop", G_CALLBACK(&GtkWindowShell::on_files_dropped), this);
        gtk_widget_add_controller(GTK_WIDGET(window_.get()), GTK_EVENT_CONTROLLER(drop));
        report_stage_if(options.report_first_paint, "view-built");
        notifications_ = std::make_unique<DesktopNotifications>(G_APPLICATION(app), [this](const std::string& tag) {
            gtk_window_present(window_.get());
            post_event("{\"detail\":{\"tag\":" + json_string_literal(tag) + "},\"event\":\"notification-activated\"}");
        });
        webkit_web_view_load_uri(view_.get(), options.start_url.c_str());
        gtk_window_present(window_.get());
        memory_release_ = std::make_unique<MemoryReleaseWhenIdle>(GTK_WIDGET(window_.get()));
        report_stage_if(options.report_first_paint, "window-presented");
    }

    ~GtkWindowShell() override { signals_.clear(); }

    void pick_path(const PickOptions& options, std::function<void(std::optional<std::string>)> done) override {
        assert_ui_thread();
        show_path_picker(window_.get(), options, std::move(done));
    }
    void toggle_maximize() override {
        if (gtk_window_is_maximized(window_.get())) {
            gtk_window_unmaximize(window_.get());
        } else {
            gtk_window_maximize(window_.get());
        }
    }

    bool notify(const std::string& title, const std::string& body, const std::string& tag) override {
        assert_ui_thread();
        // A window the user is looking at shows the card itself.
        if (gtk_window_is_active(window_.get())) return false;
        notifications_->send(title, body, tag);
        return true;
    }

    window::ColorScheme set_appearance(window::AppearanceChoice choice) override {
        assert_ui_thread();
        return appearance_->choose(choice);
    }

    void post_event(const std::string& text) override { dispatch("corvane:event", text, nullptr); }

private:
    // Hands the page a text as the detail of a DOM event on its document, on the UI thread only.
    // The text crosses as script source, not as a script value answering the message: WebKit
    // interns such a value's strings in its script context's string table, and the app crashed
    // hashing a dangling entry of that table in a later reply. WebKit reads the script as UTF-8
    // and makes nothing of broken bytes, so none cross.
    void dispatch(const char* event, const std::string& text, const char* world) {
        assert_ui_thread();
        const char* uri = webkit_web_view_get_uri(view_.get());
        if (!hooks_.bridge_allowed(uri ? uri : "")) return;
        // The text goes in as a JSON string literal, which is also a valid script string.
        std::string script = std::string("document.dispatchEvent(new CustomEvent(\"") + event +
                             "\", { detail: " + json_string_literal(decode_utf8_lossy(text)) + " }));";
        // Without a callback WebKit hands no result back.
        webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), world,
                                            nullptr, nullptr, nullptr, nullptr);
    }

    void paint(window::ColorScheme scheme) {
        const GdkRGBA& colour = scheme == window::ColorScheme::Dark ? kDarkBackground : kLightBackground;
        webkit_web_view_set_background_color(view_.get(), &colour);
    }

    void add_script(const char* source, const char* world) {
        WebKitUserScript* script =
            world
                ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
                : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_.get(), script);
        webkit_user_script_unref(script);
    }

    static GdkDragAction on_files_over(GtkDropTargetAsync*, GdkDrop*, double, double, gpointer) {
        return GDK_ACTION_COPY;
    }

    static gboolean on_files_dropped(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer data) {
        gdk_drop_read_value_async(drop, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, nullptr, &GtkWindowShell::on_files_read,
                                  data);
        return TRUE;
    }

    static void on_files_read(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<GtkWindowShell*>(data);
        GdkDrop* drop = GDK_DROP(source);
        GError* error = nullptr;
        const GValue* value = gdk_drop_read_value_finish(drop, result, &error);
        std::vector<std::string> paths;
        if (value && G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
            GSList* files = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(value)));
            for (GSList* at = files; at; at = at->next) {
                // Files without a local path (a remote location) are not the composer's.
                if (char* path = g_file_get_path(G_FILE(at->data))) {
                    paths.emplace_back(path);
                    g_free(path);
                }
            }
            g_slist_free(files);
        }
        if (error) g_error_free(error);
        gdk_drop_finish(drop, paths.empty() ? static_cast<GdkDragAction>(0) : GDK_ACTION_COPY);
        if (!paths.empty()) self->post_event(workspace::dropped_files_event(paths));
    }

    static void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<GtkWindowShell*>(data);
        const std::string path = webkit_uri_scheme_request_get_path(request);
        report_stage_if(self->options_.report_first_paint, "asset-requested ", path.c_str());
        auto asset = self->hooks_.serve_asset(path);
        if (!asset) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        // The stream takes the decoded file itself rather than a second copy of it.
        auto* owned = new std::string(std::move(asset->bytes));
        const gsize size = owned->size();
        GBytes* bytes = g_bytes_new_with_free_func(
            owned->data(), size, [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);
        GObjectPtr<WebKitURISchemeResponse> response(
            webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
        webkit_uri_scheme_response_set_content_type(response.get(), asset->mime_type.c_str());
        if (!asset->headers.empty()) {
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            for (const auto& [name, value] : asset->headers) {
                soup_message_headers_append(headers, name.c_str(), value.c_str());
            }
            webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
        }
        webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
        webkit_uri_scheme_request_finish_with_response(request, response.get());
        report_stage_if(self->options_.report_first_paint, "asset-served ", path.c_str());
    }

    static void on_bridge_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
        auto* self = static_cast<GtkWindowShell*>(data);
        const char* uri = webkit_web_view_get_uri(self->view_.get());
        // The script only runs in the top frame; this also holds if the page moved away meanwhile.
        if (!jsc_value_is_string(value) || !self->hooks_.bridge_allowed(uri ? uri : "")) return;
        char* text = jsc_value_to_string(value);
        std::string call(text);
        g_free(text);
        const std::uint64_t page = self->page_;
        self->hooks_.on_call(call, [self, page](std::string answer) {
            post_to_ui([self, page, answer = std::move(answer)] { self->answer_call(page, answer); });
        });
    }

    // The reply goes to the bridge's world, which hands it on to the page; a page loaded since the
    // call numbers its calls afresh, so a late answer to the page before is dropped.
    void answer_call(std::uint64_t page, const std::string& answer) {
        if (page == page_) dispatch("corvane:reply", answer, kBridgeWorld);
    }

    void next_page() { ++page_; }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkWindowShell*>(data)->next_page();
    }

    static void on_first_paint(WebKitUserContentManager*, JSCValue* value, gpointer) {
        print_first_paint_message(value);
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* self = static_cast<GtkWindowShell*>(data);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string url = uri ? uri : "";
        NavigationVerdict verdict =
            self->hooks_.decide_navigation(url, webkit_navigation_action_is_user_gesture(action));
        // No second window: a new-window request is at most a link for the system browser.
        if (verdict == NavigationVerdict::Allow && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        if (verdict == NavigationVerdict::OpenExternally) self->hooks_.open_externally(url);
        return TRUE;
    }

    // window.close() from a web driver; the page itself cannot close a window it did not open.
    static void on_close(WebKitWebView*, gpointer data) {
        gtk_window_destroy(static_cast<GtkWindowShell*>(data)->window_.get());
    }

    // A crashed page comes back instead of leaving an empty window.
    static void on_web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
        static_cast<GtkWindowShell*>(data)->next_page();
        if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
    }

    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* self = static_cast<GtkWindowShell*>(data);
        // Under a web driver the session answers dialogs itself.
        if (self->options_.automation) return FALSE;
        return show_script_dialog(self->window_.get(), dialog);
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* self = static_cast<GtkWindowShell*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->options_.application_name.c_str());
        unsigned major = 0, minor = 0, micro = 0;
        std::sscanf(self->options_.application_version.c_str(), "%u.%u.%u", &major, &minor, &micro);
        webkit_application_info_set_version(info, major, minor, micro);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        self->signals_.emplace_back(session, "create-web-view", G_CALLBACK(&GtkWindowShell::on_create_web_view), self);
    }

    // The session drives the one window there is.
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
        return static_cast<GtkWindowShell*>(data)->view_.get();
    }

    const AppOptions& options_;
    const AppHooks& hooks_;
    std::unique_ptr<WindowAppearance> appearance_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitNetworkSession> session_;
    GObjectPtr<WebKitUserContentManager> content_;
    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<GtkWindow> window_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<MemoryReleaseWhenIdle> memory_release_;
    std::vector<ScopedSignal> signals_;
    /// Counts the pages shown: a new document or a restarted web process.
    std::uint64_t page_ = 0;
};

struct AppRun {
    const AppOptions& options;
    const AppHooks& hooks;
    std::unique_ptr<GtkWindowShell> window;
};

void on_activate(GtkApplication* app, gpointer data) {
    auto* run = static_cast<AppRun*>(data);
    if (run->window) return;
    run->window = std::make_unique<GtkWindowShell>(app, run->options, run->hooks);
    run->hooks.on_window(*run->window);
}

gboolean on_terminate_signal(gpointer app) {
    g_application_quit(G_APPLICATION(app));
    return G_SOURCE_CONTINUE;
}

// GLib passes a task from the posting thread to the UI thread under locks of its own, which
// ThreadSanitizer does not see (GLib is not built with it); the hand-over is told to it here.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_release(void* address);
extern "C" void __tsan_acquire(void* address);
void handing_over(void* task) { __tsan_release(task); }
void taking_over(void* task) { __tsan_acquire(task); }
#else
void handing_over(void*) {}
void taking_over(void*) {}
#endif

gboolean run_task(gpointer data) {
    taking_over(data);
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    taking_over(data);
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

Result<void> run_app(const AppOptions& options, const AppHooks& hooks) {
    // The program name becomes the X11 WM_CLASS and the Wayland app id falls back to it: with the
    // application id in both, the desktop matches the window to its desktop entry and icon.
    report_stage_if(options.report_first_paint, "run-app");
    g_set_prgname(options.application_id.c_str());
    g_set_application_name(options.application_name.c_str());
    if (!gtk_init_check()) {
        const auto display = environment_variable("WAYLAND_DISPLAY") ? environment_variable("WAYLAND_DISPLAY")
                                                                     : environment_variable("DISPLAY");
        return fail("cannot open display " + display.value_or("(none set)"));
    }
    report_stage_if(options.report_first_paint, "gtk-ready");
    // Non-unique: a second copy runs with its own window and engine.
    GObjectPtr<GtkApplication> app(gtk_application_new(options.application_id.c_str(), G_APPLICATION_NON_UNIQUE));
    gtk_window_set_default_icon_name(options.application_id.c_str());
    AppRun run{options, hooks, nullptr};
    ScopedSignal activate(app.get(), "activate", G_CALLBACK(on_activate), &run);
    // A terminated host still runs its exit handler, so the engine goes with it.
    guint sigterm = g_unix_signal_add(SIGTERM, on_terminate_signal, app.get());
    guint sigint = g_unix_signal_add(SIGINT, on_terminate_signal, app.get());
    g_application_run(G_APPLICATION(app.get()), 0, nullptr);
    g_source_remove(sigterm);
    g_source_remove(sigint);
    hooks.on_exit();
    run.window.reset();
    return {};
}

void report_stage(const char* stage, const char* detail) { print_stage(stage, detail); }

void post_to_ui(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    handing_over(boxed);
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, boxed, delete_task);
}

}  // namespace corvane::platform
