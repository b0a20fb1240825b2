// The file dialogs of GTK 3, on a thread of their own.
#include "platform/file_dialogs.h"

#include "base/queue.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace padloom {

namespace {

// The .syx filter first; JSON keeps the slots' names beside the presets.
// A filter for files ending in `ending` (".syx"), in either case.
void add_filter(GtkFileChooser* chooser, const char* name, std::string_view ending) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    std::string upper(ending);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    gtk_file_filter_add_pattern(filter, ("*" + std::string(ending)).c_str());
    gtk_file_filter_add_pattern(filter, ("*" + upper).c_str());
    gtk_file_chooser_add_filter(chooser, filter); // the chooser takes the reference
}

void add_filters(GtkFileChooser* chooser, FileQuestion question) {
    switch (question) {
    case FileQuestion::PrintSheet:
        add_filter(chooser, "PDF", ".pdf");
        add_filter(chooser, "SVG picture", ".svg");
        return;
    case FileQuestion::ExportNames:
        add_filter(chooser, "MIDI Name Document", ".midnam");
        add_filter(chooser, "REAPER note names", ".txt");
        return;
    default:
        add_filter(chooser, "SysEx", ".syx");
        add_filter(chooser, "Bank as JSON", ".json");
    }
}

struct Request {
    FileQuestion question = FileQuestion::Open;
    std::string suggested_name;
};

// GTK runs on the "gtk" thread alone, which waits inside the dialog while it
// is open; the window's thread only hands it questions and takes the answers.
class GtkFileChooserDialogs final : public FileChooser {
  public:
    explicit GtkFileChooserDialogs(DialogParent parent) : parent_(std::move(parent)) {}

    ~GtkFileChooserDialogs() override {
        if (!thread_.joinable()) return;
        closing_ = true;
        // An open dialog is cancelled on its own thread, which then sees the queue closed.
        g_idle_add(&GtkFileChooserDialogs::cancel_open_dialog, this);
        requests_ = {};
        thread_.join();
    }

    void ask(FileQuestion question, std::string_view suggested_name) override {
        {
            std::lock_guard lock(mutex_);
            if (open_) return;
            open_ = true;
        }
        if (!thread_.joinable()) {
            auto [sender, receiver] = make_queue<Request>();
            requests_ = std::move(sender);
            thread_ =
                std::thread([this, receiver = std::move(receiver)]() mutable { serve(receiver); });
        }
        requests_.send(Request{question, std::string(suggested_name)});
    }

    std::optional<FilePick> take_answer() override {
        std::lock_guard lock(mutex_);
        std::optional<FilePick> answer = std::move(answer_);
        answer_.reset();
        if (answer) open_ = false;
        return answer;
    }

  private:
    void serve(Receiver<Request>& requests) {
        for (;;) {
            tl::expected<Request, RecvError> request = requests.recv_for(std::chrono::hours(24));
            if (!request) {
                if (request.error() == RecvError::Closed) return;
                continue;
            }
            FilePick answer = closing_ ? FilePick(std::nullopt) : run(*request);
            {
                std::lock_guard lock(mutex_);
                answer_ = std::move(answer);
            }
            if (parent_.answered) parent_.answered();
        }
    }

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

    static gboolean cancel_open_dialog(gpointer self) {
        auto* chooser = static_cast<GtkFileChooserDialogs*>(self);
        if (chooser->dialog_)
            gtk_dialog_response(GTK_DIALOG(chooser->dialog_), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }

    // Modal and transient for the program's window: the window manager keeps the
    // dialog above it and sends it no input while the dialog is open.
    void attach_to_parent(GtkWidget* dialog) const {
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
#ifdef GDK_WINDOWING_X11
        GdkDisplay* display = gtk_widget_get_display(dialog);
        if (parent_.window == 0 || !GDK_IS_X11_DISPLAY(display)) return;
        GdkWindow* parent =
            gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(parent_.window));
        if (!parent) return;
        gtk_widget_realize(dialog);
        gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
        g_object_unref(parent);
#endif
    }

    FilePick run(const Request& request) {
        if (!ensure_gtk()) return tl::unexpected(std::string("the file dialog cannot be shown"));
        const FileQuestion question = request.question;
        const bool save = question == FileQuestion::Save || question == FileQuestion::Export ||
                          question == FileQuestion::PrintSheet ||
                          question == FileQuestion::ExportNames;
        const bool folder =
            question == FileQuestion::ImportFolder || question == FileQuestion::ExportAll;
        const GtkFileChooserAction action = save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                            : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
        const char* title = question == FileQuestion::Save          ? "Save .syx"
                            : question == FileQuestion::Export      ? "Export from the library"
                            : question == FileQuestion::PrintSheet  ? "Print sheet to PDF or SVG"
                            : question == FileQuestion::ExportNames ? "Export note names"
                            : question == FileQuestion::ExportAll   ? "Export all to a folder"
                            : folder ? "Import a folder of .syx and .json files"
                                     : "Load .syx";
        const char* accept = save                                  ? "_Save"
                             : question == FileQuestion::ExportAll ? "_Export"
                             : folder                              ? "_Import"
                                                                   : "_Open";
        GtkWidget* dialog =
            gtk_file_chooser_dialog_new(title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                        accept, GTK_RESPONSE_ACCEPT, nullptr);
        attach_to_parent(dialog);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (!folder) add_filters(chooser, question);
        // Left to itself, the folder dialog opens on the recent files, where no
        // folder can be chosen and a typed one is not taken: it starts at home.
        if (folder) gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
        if (save) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
        }

        std::optional<std::filesystem::path> chosen;
        dialog_ = dialog;
        // Checked after dialog_ is set: a close that comes later cancels through it.
        if (!closing_ && gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
                chosen = std::filesystem::path(file);
                g_free(file);
            }
        }
        dialog_ = nullptr;
        gtk_widget_destroy(dialog);
        // Let GTK take the dialog off the screen before the answer is given.
        pump_events();
        return chosen;
    }

    DialogParent parent_;
    std::thread thread_;
    Sender<Request> requests_;
    std::atomic<bool> closing_{false};
    // The gtk thread's own.
    bool gtk_tried_ = false;
    bool gtk_ready_ = false;
    GtkWidget* dialog_ = nullptr;
    // Shared between the two threads.
    std::mutex mutex_;
    bool open_ = false;
    std::optional<FilePick> answer_;
};

} // namespace

std::shared_ptr<FileChooser> native_file_chooser(DialogParent parent) {
    return std::make_shared<GtkFileChooserDialogs>(std::move(parent));
}

} // namespace padloom
