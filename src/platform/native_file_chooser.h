// The desktop's file dialogs behind the editor's FileChooser.
#pragma once

#include "editor/file_chooser.h"

#include <functional>
#include <memory>

namespace padloom {

// The program's window, which a dialog belongs to while it is open.
struct DialogParent {
    // The X11 window the dialog stays above (transient for, modal); 0 for none.
    unsigned long x11_window = 0;
    // Called from the dialog's thread once an answer is waiting: wakes the frame loop.
    std::function<void()> answered;
};

// The GTK 3 file chooser, run on a thread of its own; GTK starts when the first
// dialog opens.
std::shared_ptr<FileChooser> native_file_chooser(DialogParent parent = {});

} // namespace padloom
