/*
 * Shows a file or folder picker and the page's alert and confirm boxes without blocking the UI
 * thread. Each show function puts what the answer needs in a heap request, connects it to the
 * dialog's response signal and returns. The response handler takes that request over, closes the
 * dialog, passes the result on and frees the request as it ends.
 */
#include "platform/gtk.dialogs.hpp"

#include <memory>
#include <utility>

#include "platform/gtk.object.hpp"

// GtkFileDialog and GtkAlertDialog only arrive with GTK 4.10; these work from 4.0 on.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace corvane::platform {
namespace {

struct PickerRequest {
    GObjectPtr<GtkFileChooserNative> chooser;
    std::function<void(std::optional<std::string>)> done;
};

void on_picker_response(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<PickerRequest> request(static_cast<PickerRequest*>(data));
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        GObjectPtr<GFile> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)));
        if (file) {
            // Null for a file with no local path; `done` then gets no path, just as on cancel.
            char* raw = g_file_get_path(file.get());
            if (raw) path = raw;
            g_free(raw);
        }
    }
    // Disconnected before the destroy, so no further response can reach a request that is freed on
    // return.
    g_signal_handlers_disconnect_by_data(dialog, data);
    gtk_native_dialog_destroy(dialog);
    request->done(std::move(path));
}

struct ScriptDialogRequest {
    WebKitScriptDialog* dialog;
    ~ScriptDialogRequest() { webkit_script_dialog_unref(dialog); }
};

void on_script_dialog_response(GtkDialog* box, int response, gpointer data) {
    std::unique_ptr<ScriptDialogRequest> request(static_cast<ScriptDialogRequest*>(data));
    // An alert has no answer to set; for a confirm, anything but OK counts as a refusal.
    if (webkit_script_dialog_get_dialog_type(request->dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(request->dialog, response == GTK_RESPONSE_OK);
    }
    g_signal_handlers_disconnect_by_data(box, data);
    gtk_window_destroy(GTK_WINDOW(box));
    // Closing lets the page's script go on, so the confirm answer has to be set by now.
    webkit_script_dialog_close(request->dialog);
}

}  // namespace

void show_path_picker(GtkWindow* parent, const PickOptions& options,
                      std::function<void(std::optional<std::string>)> done) {
    const bool folder = options.target == PickOptions::Target::Folder;
    auto* request = new PickerRequest{
        GObjectPtr<GtkFileChooserNative>(gtk_file_chooser_native_new(
            options.title.c_str(), parent,
            folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "选择", "取消")),
        std::move(done)};
    GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(request->chooser.get());
    gtk_native_dialog_set_modal(dialog, TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_picker_response), request);
    gtk_native_dialog_show(dialog);
}

bool show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog) {
    auto type = webkit_script_dialog_get_dialog_type(dialog);
    // For other types, such as a prompt, `on_script_dialog` hands this false to WebKit, which then
    // shows its own dialog.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return false;
    const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    // The page's message goes through `%s`, so a text like "50% done" is not read as a format.
    GtkWidget* box = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
        webkit_script_dialog_get_message(dialog));
    // This reference keeps the script dialog pending after the signal handler returns, until the
    // user responds.
    auto* request = new ScriptDialogRequest{webkit_script_dialog_ref(dialog)};
    g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response), request);
    gtk_window_present(GTK_WINDOW(box));
    return true;
}

}  // namespace corvane::platform

G_GNUC_END_IGNORE_DEPRECATIONS
