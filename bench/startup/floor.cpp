// The startup floor: a bare WebKitGTK window reporting its first paint the same way the app does
// (CORVANE_REPORT_FIRST_PAINT), with the same stages and page timings, so bench/startup/run can
// compare the two. It draws as the app does: on the CPU where the machine has no GPU. Without an
// argument it shows a blank page; with the path of an HTML file it shows that static page instead.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <string>

#include "platform/gtk.first_paint.hpp"
#include "platform/software_drawing.hpp"

namespace {

using corvane::platform::kFirstPaintHandler;
using corvane::platform::kFirstPaintScript;
using corvane::platform::print_stage;

void on_first_paint(WebKitUserContentManager*, JSCValue* value, gpointer) {
    corvane::platform::print_first_paint_message(value);
}

void on_activate(GtkApplication* app, gpointer data) {
    const auto& page_uri = *static_cast<const std::string*>(data);  // empty: the blank page
    print_stage("window-start");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(kFirstPaintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(content, kFirstPaintHandler, nullptr);
    g_signal_connect(content, "script-message-received::corvaneFirstPaint", G_CALLBACK(on_first_paint), nullptr);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    g_object_unref(content);
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 800);
    gtk_window_set_child(GTK_WINDOW(window), view);
    print_stage("view-built");
    if (page_uri.empty()) {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", nullptr);
    } else {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_uri.c_str());
    }
    gtk_window_present(GTK_WINDOW(window));
    print_stage("window-presented");
}

}  // namespace

int main(int argc, char** argv) {
    print_stage("main");
    corvane::platform::draw_on_cpu_without_gpu();
    std::string page_uri;
    if (argc > 1) {
        gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
        if (!uri) {
            std::fprintf(stderr, "not an absolute path: %s\n", argv[1]);
            return 2;
        }
        page_uri = uri;
        g_free(uri);
    }
    GtkApplication* app = gtk_application_new("com.vantorix.corvane.benchfloor", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), &page_uri);
    int code = g_application_run(G_APPLICATION(app), 0, nullptr);
    g_object_unref(app);
    return code;
}
