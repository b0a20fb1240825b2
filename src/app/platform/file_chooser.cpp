#include "app/platform/file_chooser.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <utility>

namespace padloom {

namespace {

class GtkFileChooserDialogs final : public FileChooser {
  public:
    explicit GtkFileChooserDialogs(DialogParent parent) : parent_(std::move(parent)) {}

    FilePick pick_save_path(std::string_view suggested_name) override {
        return run(GTK_FILE_CHOOSER_ACTION_SAVE, "Save .syx", "_Save", suggested_name);
    }
    FilePick pick_open_path() override {
        return run(GTK_FILE_CHOOSER_ACTION_OPEN, "Load .syx", "_Open", {});
    }

  private:
    // GTK is started only when a dialog is first wanted: a session that never
    // opens one never pays for it, and a missing display only fails the dialog.
    bool ensure_gtk() {
        if (!gtk_tried_) {
            gtk_tried_ = true;
            gtk_ready_ = gtk_init_check(nullptr, nullptr) != FALSE;
        }
        return gtk_ready_;
    }

    static void pump_events() {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }

    // Modal and transient for the program's window: the window manager keeps the
    // dialog above it and sends it no input while the dialog is open.
    void attach_to_parent(GtkWidget* dialog) const {
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
#ifdef GDK_WINDOWING_X11
        GdkDisplay* display = gtk_widget_get_display(dialog);
        if (parent_.x11_window == 0 || !GDK_IS_X11_DISPLAY(display)) return;
        GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, parent_.x11_window);
        if (!parent) return;
        gtk_widget_realize(dialog);
        gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
        g_object_unref(parent);
#endif
    }

    FilePick run(GtkFileChooserAction action, const char* title, const char* accept,
                 std::string_view suggested_name) {
        if (!ensure_gtk()) return tl::unexpected(std::string("the file dialog cannot be shown"));
        GtkWidget* dialog =
            gtk_file_chooser_dialog_new(title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                        accept, GTK_RESPONSE_ACCEPT, nullptr);
        attach_to_parent(dialog);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, "SysEx");
        gtk_file_filter_add_pattern(filter, "*.syx");
        gtk_file_filter_add_pattern(filter, "*.SYX");
        gtk_file_chooser_add_filter(chooser, filter); // the chooser takes the reference
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            const std::string name(suggested_name);
            gtk_file_chooser_set_current_name(chooser, name.c_str());
        }

        std::optional<std::filesystem::path> chosen;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
                chosen = std::filesystem::path(file);
                g_free(file);
            }
        }
        gtk_widget_destroy(dialog);
        // Let GTK take the dialog off the screen before the program goes on.
        pump_events();
        if (parent_.drop_queued_input) parent_.drop_queued_input();
        return chosen;
    }

    DialogParent parent_;
    bool gtk_tried_ = false;
    bool gtk_ready_ = false;
};

} // namespace

std::shared_ptr<FileChooser> native_file_chooser(DialogParent parent) {
    return std::make_shared<GtkFileChooserDialogs>(std::move(parent));
}

} // namespace padloom
