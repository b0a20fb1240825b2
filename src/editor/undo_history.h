// Taking back changes to the bank and doing them again. A step keeps the whole
// bank (a few kilobytes) with the "not written" marks and the selection, so
// undoing never talks to the unit: it only changes what the window holds.
//
// Edits made by the panels are found by comparing the state after a frame
// with the state before it; events from the worker that replace the bank
// record their own steps. A drag or a typed value is one step however many
// frames it lasts: changes coalesce while the same toolkit item stays active.
#pragma once

#include "editor/selection.h"
#include "protocol/bank_json.h"
#include "protocol/preset.h"

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace padloom {

// A slot's name is at most this many bytes of UTF-8: the one limit the JSON
// reader and the library hold names to as well.
inline constexpr std::size_t SLOT_NAME_LIMIT = NAME_LIMIT;
using SlotNames = std::array<std::string, PRESET_COUNT>;

struct EditorApp;

// What a step gives back.
struct EditorSnapshot {
    PresetBank bank = default_bank();
    std::array<bool, PRESET_COUNT> unwritten{};
    bool bank_loaded = false;
    std::size_t selected_preset = 0;
    std::optional<SelectedControl> selected_control;
    SlotNames slot_names{};

    // Whether the bank side (not the selection) differs.
    bool same_edits(const EditorSnapshot& other) const {
        return bank_loaded == other.bank_loaded && unwritten == other.unwritten &&
               bank == other.bank && slot_names == other.slot_names;
    }
};

struct UndoStep {
    EditorSnapshot state; // before the change on the undo list, after it on the redo list
    std::string label;    // "Pad 5 note 36 → 38", "Read from unit", "Load bank.syx"
};

// Steps kept; 512 banks are about 2.5 MB.
inline constexpr std::size_t UNDO_LIMIT = 512;

struct UndoHistory {
    std::deque<UndoStep> undo; // oldest first
    std::deque<UndoStep> redo; // the next step to redo last

    // Frame bookkeeping.
    EditorSnapshot frame_start;
    unsigned coalesce_item = 0; // the toolkit item whose drag or typing the newest step follows
    std::string next_label;     // the name an action gave the change it is making
    bool in_frame = false;      // between begin_frame_edits and end_frame_edits
    enum class Request { None, Undo, Redo } request = Request::None;
};

EditorSnapshot snapshot(const EditorApp& app);

// Names the change that the current frame or event is about to make ("Load
// bank.syx"); otherwise a single changed field names itself.
void name_next_step(EditorApp& app, std::string label);

// Adds a step that goes back to `before`, unless the bank did not change;
// true when it did. Drops the redo steps. Inside a frame, what the panels
// changed before `before` is a step of its own, and the frame goes on from
// the state now, so the change is not recorded a second time at its end.
bool record_step(EditorApp& app, const EditorSnapshot& before, std::string label);

// Around the panels of one frame: remember the state, then record what the
// panels changed, coalescing with the previous step while `active_item` (the
// toolkit's active item, 0 for none) is the same; then carry out an undo or
// redo that a button or key asked for during the frame.
void begin_frame_edits(EditorApp& app);
void end_frame_edits(EditorApp& app, unsigned active_item);

// Asks for an undo or redo at the end of this frame.
void request_undo(EditorApp& app);
void request_redo(EditorApp& app);

// Carried out at once; false when there is nothing to undo or redo.
bool undo(EditorApp& app);
bool redo(EditorApp& app);

// The label of the step that undo or redo would take, empty when there is none.
std::string_view undo_label(const EditorApp& app);
std::string_view redo_label(const EditorApp& app);

// What a change did, in words: one changed field names itself and its values
// ("Pad 5 note 36 → 38"); otherwise "Edit preset 3", or "Edit N presets".
std::string describe_change(const EditorSnapshot& before, const EditorSnapshot& after,
                            NoteNaming naming);

} // namespace padloom
