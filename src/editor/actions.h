// What the user asks of the editor from the toolbar, the questions, the quick
// edits and the keyboard. The window's buttons and keys call these; the
// command line uses the same worker commands. Each leaves the bank, the marks
// and busy consistent, and names its undo step where it changes the bank.
#pragma once

#include "editor/editor_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace padloom {

// ---- The unit --------------------------------------------------------------

// "Connect" looks for the unit again; possible while no command is under way.
bool can_connect(const EditorApp& app);
void start_connect(EditorApp& app);

// "Read from unit" is possible: connected and no command under way.
bool can_read(const EditorApp& app);
// Reads all presets: sets busy and "Reading…", sends ReadAll.
void start_read(EditorApp& app);

// "Write preset" and "Write all…": connected, idle and a bank to send.
bool can_write(const EditorApp& app);
// Sends copies of the listed presets, in list order, and remembers them in
// pending_write / pending_copies; sets busy. A closed queue drops the command.
// Refuses, changing nothing, while busy: false then.
bool send_write(EditorApp& app, const std::vector<std::size_t>& indices);

// "Drumkit presets…" is offered while connected and idle.
bool can_fill_drumkit(const EditorApp& app);

// ---- The questions ---------------------------------------------------------

// The user said yes to the open question: Write all sends all 16 presets;
// Drumkit presets fills presets 1-6 (one undo step) and sends them. Nothing
// happens while busy: the bank must not change under a running command.
void confirm_question(EditorApp& app);
void cancel_question(EditorApp& app);

// The quit question's answers.
void cancel_quit(EditorApp& app);
void confirm_quit(EditorApp& app);

// ---- Quick edits on the selected preset ------------------------------------

inline constexpr std::uint8_t CHROMATIC_START_MAX = 112; // pad 16 then plays 127

// Pad i plays start + i; pads that were off become notes, other kinds stay.
void apply_chromatic(Preset& preset, std::uint8_t start);
// Every pad's note layer on `channel` (0: the preset's own); other layers keep theirs.
void apply_all_pads_channel(Preset& preset, std::uint8_t channel);
// Replaces preset `to` by a copy of preset `from`; false (and nothing done) when
// they are the same preset or either index is out of range.
bool copy_preset(PresetBank& bank, std::size_t from, std::size_t to);

// The same on the editor's bank with the values chosen in the panel
// (chromatic_start, all_pads_channel, copy_target): an undo step, the mark and
// a log line each. Nothing happens before a bank is loaded. Copying moves the
// selection to the copy.
void pads_chromatic(EditorApp& app);
void all_pads_channel(EditorApp& app);
void copy_to_target(EditorApp& app);

// ---- Undo ------------------------------------------------------------------

// "Undo: Pad 5 note 36 → 38 (Ctrl+Z)"; "Redo: Read from unit (Ctrl+Shift+Z or Ctrl+Y)".
std::string undo_hover_text(const EditorApp& app);
std::string redo_hover_text(const EditorApp& app);

} // namespace padloom
