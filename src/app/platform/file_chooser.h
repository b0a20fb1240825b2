// Choosing a file to save to or load from. The program uses the desktop's own
// dialogs; tests supply paths through the same interface.
#pragma once

#include <filesystem>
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

// The GTK 3 file chooser; GTK starts when the first dialog opens.
std::shared_ptr<FileChooser> native_file_chooser();

} // namespace padloom
