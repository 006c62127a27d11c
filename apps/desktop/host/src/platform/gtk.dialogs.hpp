#pragma once
// Native dialogs of the GTK shell: the file and folder picker, and the page's alert and confirm.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/window.hpp"

namespace corvane::platform {

/// Shows the picker modal to `parent`; `done` runs once on the UI thread.
void show_path_picker(GtkWindow* parent, const PickOptions& options,
                      std::function<void(std::optional<std::string>)> done);

/// Answers the page's alert or confirm with a native box; other dialogs stay WebKit's own.
/// Returns whether it took the dialog over.
bool show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog);

}  // namespace corvane::platform
