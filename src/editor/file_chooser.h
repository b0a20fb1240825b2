// Choosing a file to save to or load from. The program uses the desktop's own
// dialogs; tests supply paths through the same interface. A dialog never holds
// up the window: it is asked for, and its answer taken in a later frame.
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

// Import asks for a folder; Export, PrintSheet and ExportNames for a file to
// write, as Save does.
enum class FileQuestion { Save, Open, ImportFolder, Export, PrintSheet, ExportNames, ExportAll };

class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // Shows the dialog, with the "SysEx" filter for *.syx files, and returns at
    // once. One dialog at a time: asking while one is open does nothing.
    virtual void ask(FileQuestion question, std::string_view suggested_name) = 0;
    // The user's answer, once; none while the dialog is open or nothing was asked.
    virtual std::optional<FilePick> take_answer() = 0;
};

} // namespace padloom
