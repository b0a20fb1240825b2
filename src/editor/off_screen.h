// Files made from the bank for use away from the window: the printed sheet of
// the selected preset and the DAW's note names. The window's shell supplies
// the maker (the printing code sits above the editor); the editor asks the
// desktop's dialog where to write, writes the file whole and reports.
#pragma once

#include "editor/file_chooser.h"
#include "protocol/bank_json.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

struct EditorApp;

enum class OffScreenFile { Sheet, NoteNames };

// The file's bytes for `bank` with preset `selected` chosen, in the format the
// path's ending names; the reason when it cannot be made.
using OffScreenMaker = std::function<tl::expected<std::vector<std::uint8_t>, std::string>(
    OffScreenFile file, const NamedBank& bank, std::size_t selected,
    const std::filesystem::path& path, NoteNaming naming)>;

// "Print sheet…": a PDF or SVG of the selected preset.
void print_sheet(EditorApp& app);
// "Export note names…": a .midnam of every preset, or REAPER's .txt of the selected one.
void export_note_names(EditorApp& app);
// Whether the window offers them: a bank is there and a maker was supplied.
bool can_make_off_screen(const EditorApp& app);
// The dialog's answer to either question.
void write_off_screen(EditorApp& app, OffScreenFile file, const FilePick& pick);

} // namespace padloom
