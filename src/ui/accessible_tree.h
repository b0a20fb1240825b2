// The window's widget list as an assistive tool sees it: a standard role, a
// name, a description, a value and states per widget, and what changed from one
// frame to the next. No toolkit here: the desktop's bridge turns these into its
// own objects and events.
#pragma once

#include "ui/accessibility.h"

#include <cstdint>
#include <string>
#include <vector>

namespace padloom {

enum class AccessibleRole : std::uint8_t {
    PushButton,
    ToggleButton,
    CheckBox,
    ComboBox,
    MenuItem, // an option of an open choice box
    SpinButton,
    Entry,
    PageTab,
    ListItem,
    Label,
    Heading,
    ProgressBar,
    StatusBar,
    Dialog,
    ToolTip,
    Panel,
    List,
    Unknown,
};

enum AccessibleState : std::uint16_t {
    STATE_ENABLED = 1 << 0,
    STATE_FOCUSABLE = 1 << 1,
    STATE_FOCUSED = 1 << 2,
    STATE_CHECKABLE = 1 << 3,
    STATE_CHECKED = 1 << 4,
    STATE_SELECTABLE = 1 << 5,
    STATE_SELECTED = 1 << 6,
    STATE_SHOWING = 1 << 7,
    STATE_EDITABLE = 1 << 8,
    STATE_NOT_WRITTEN = 1 << 9, // what the window holds differs from the unit
};

enum class AccessibleAction : std::uint8_t { None, Press, Select };

struct AccessibleNode {
    unsigned id = 0; // the widget's ID, or for items without one a hash of role and name
    AccessibleRole role = AccessibleRole::Unknown;
    std::string name;
    std::string description;
    std::string text; // the value as shown
    bool has_number = false;
    int number = 0, min = 0, max = 0;
    std::uint16_t states = 0;
    AccessibleAction action = AccessibleAction::None;
    bool live = false; // announced when its text changes (the status line, the log)
    // The node it lies in: an index into the frame's nodes, or -1 for the window.
    // The preset list's rows lie in a list "Presets", the library's entries in
    // a list "Library", the pads, knobs and faders in a panel "Surface".
    std::int32_t parent = -1;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const AccessibleNode&) const = default;
};

// The nodes of a frame's list, in its order; `nodes` is reused, so a frame like
// the last allocates nothing. Marks ("mark", "header" "not written") are no
// nodes of their own: they set STATE_NOT_WRITTEN on the widget they mark and,
// for the preset's "not written", on the window.
struct AccessibleFrame {
    std::vector<AccessibleNode> nodes;
    bool not_written = false;
    bool operator==(const AccessibleFrame&) const = default;
};
void accessible_frame_from(const std::vector<ExposedItem>& items, AccessibleFrame& frame);

enum class AccessibleChange : std::uint8_t {
    Added,
    Removed,
    Name,
    Description,
    Value,
    States,
    Focus,
    Announce
};

struct AccessibleEvent {
    AccessibleChange change;
    std::size_t index;                // in the new frame's nodes; in the old one for Removed
    std::uint16_t states_changed = 0; // for States
};

// What an assistive tool is told when `now` follows `before`; nothing for equal
// frames. Nodes are matched by (id, name) where they have an ID, else by role
// and name. `events` is cleared first and reused.
void accessible_changes(const AccessibleFrame& before, const AccessibleFrame& now,
                        std::vector<AccessibleEvent>& events);

} // namespace padloom
