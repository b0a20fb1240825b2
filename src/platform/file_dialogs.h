// The desktop's file dialogs behind the editor's FileChooser. Each system's
// face implements them with its own dialogs (linux/gtk_file_dialogs.cpp).
#pragma once

#include "editor/file_chooser.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace padloom {

// The program's window, which a dialog belongs to while it is open.
struct DialogParent {
    // The window the dialog stays above (transient for, modal), by the window
    // system's own handle (native_window_handle); 0 for none.
    std::uintptr_t window = 0;
    // Called from the dialog's thread once an answer is waiting: wakes the frame loop.
    std::function<void()> answered;
};

// The system's file chooser, run on a thread of its own, started when the first
// dialog opens.
std::shared_ptr<FileChooser> native_file_chooser(DialogParent parent = {});

} // namespace padloom
