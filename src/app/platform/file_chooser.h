// Choosing a file to save to or load from. The program uses the desktop's own
// dialogs; tests supply paths through the same interface.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace padloom {

// A chosen path; none when the user cancelled; an error text when no dialog could be shown.
using FilePick = tl::expected<std::optional<std::filesystem::path>, std::string>;

class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // Both offer the "SysEx" filter for *.syx files and block until the user is done.
    virtual FilePick pick_save_path(std::string_view suggested_name) = 0;
    virtual FilePick pick_open_path() = 0;
};

// The program's window, which a dialog belongs to while it is open.
struct DialogParent {
    // The X11 window the dialog stays above (transient for, modal); 0 for none.
    unsigned long x11_window = 0;
    // Called once the dialog is gone: drops the clicks and keys the frozen window
    // queued meanwhile, so none of them reaches a widget afterwards.
    std::function<void()> drop_queued_input;
};

// The GTK 3 file chooser; GTK starts when the first dialog opens.
std::shared_ptr<FileChooser> native_file_chooser(DialogParent parent = {});

} // namespace padloom
