/*
 * Turns the flat list of exposed widgets into nodes for an assistive tool and works out what
 * changed between two such frames. accessible_frame_from gives each item a role, help text, states
 * and a stable key, puts some under containers and turns marks into a state bit.
 * accessible_changes then pairs the nodes of two frames by key and role and lists the differences
 * as events. Nothing is kept here between calls: the caller holds both frames, and the storage of
 * a frame passed in again is reused.
 */
#include "ui/accessible_tree.h"

#include "editor/field_help.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace padloom {

namespace {

// One row of the role table. `states` holds only the bits fixed by the kind of widget; enabled,
// showing, focused, checked and selected are added per item.
struct RoleOf {
    std::string_view exposed;
    AccessibleRole role;
    AccessibleAction action;
    std::uint16_t states;
};

constexpr std::uint16_t PRESSABLE = STATE_FOCUSABLE;
constexpr RoleOf ROLES[] = {
    {"button", AccessibleRole::PushButton, AccessibleAction::Press, PRESSABLE},
    {"check", AccessibleRole::CheckBox, AccessibleAction::Press, PRESSABLE | STATE_CHECKABLE},
    {"combo", AccessibleRole::ComboBox, AccessibleAction::Press, PRESSABLE},
    {"option", AccessibleRole::MenuItem, AccessibleAction::Press, PRESSABLE | STATE_SELECTABLE},
    {"field", AccessibleRole::Entry, AccessibleAction::Press, PRESSABLE | STATE_EDITABLE},
    {"tab", AccessibleRole::PageTab, AccessibleAction::Press, PRESSABLE | STATE_SELECTABLE},
    {"row", AccessibleRole::ListItem, AccessibleAction::Press, PRESSABLE | STATE_SELECTABLE},
    {"entry", AccessibleRole::ListItem, AccessibleAction::Press, PRESSABLE | STATE_SELECTABLE},
    {"pad", AccessibleRole::PushButton, AccessibleAction::Select, PRESSABLE},
    {"knob", AccessibleRole::PushButton, AccessibleAction::Select, PRESSABLE},
    {"fader", AccessibleRole::PushButton, AccessibleAction::Select, PRESSABLE},
    {"heading", AccessibleRole::Heading, AccessibleAction::None, 0},
    {"header", AccessibleRole::Heading, AccessibleAction::None, 0},
    {"status", AccessibleRole::StatusBar, AccessibleAction::None, 0},
    {"progress", AccessibleRole::ProgressBar, AccessibleAction::None, 0},
    {"dialog", AccessibleRole::Dialog, AccessibleAction::None, 0},
    {"hover", AccessibleRole::ToolTip, AccessibleAction::None, 0},
};

const RoleOf& role_of(std::string_view exposed) {
    static constexpr RoleOf LABEL{"", AccessibleRole::Label, AccessibleAction::None, 0};
    for (const RoleOf& role : ROLES)
        if (role.exposed == exposed) return role;
    return LABEL; // texts, times, hints, the firmware, lights, refusals, differences
}

// The help is kept under the field's name without the section of a pad, knob
// or fader: "Pad 5: note/Mode" is "Note/Mode", "Knob C3/Min" is "Min".
std::string_view help_of(std::string_view name) {
    // Tries the full name, then the part after ": " with a capital first letter, then the label
    // after the last slash. "Pad 5: program change/Program/bank" is looked up whole, then as
    // "Program change/Program/bank", then as "bank". "Preset/Channel" has no colon, so it goes
    // straight to "Channel".
    if (std::string_view help = field_help(name); !help.empty()) return help;
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view section = name.substr(0, slash);
    const std::string_view label = name.substr(slash + 1);
    if (const std::size_t colon = section.find(": "); colon != std::string_view::npos) {
        std::string key(section.substr(colon + 2));
        if (!key.empty())
            key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        key += '/';
        key += label;
        if (std::string_view help = field_help(key); !help.empty()) return help;
    }
    return field_help(label);
}

// The whole text must be a number: "64" passes, while "64 %" and an empty text fail. For "64 %"
// `value` is already set to 64 when it returns false, so callers must go by the result.
bool read_int(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// Items drawn without an ID (texts, log lines) are known by role and name; the
// window's one status line, progress, hint and such by their role alone, so
// that a new text is a change of the same object.
unsigned key_of(const ExposedItem& item) {
    // A widget with an ID keeps its key when its name changes, which lets accessible_changes
    // report a new name rather than a removal and an addition.
    if (item.id != 0) return item.id;
    static constexpr std::string_view SINGLE[] = {"status", "progress", "hint",  "firmware",
                                                  "light",  "hover",    "header"};
    const bool single =
        std::find(std::begin(SINGLE), std::end(SINGLE), item.role) != std::end(SINGLE);
    // FNV-1a over the role and, unless the role is single, the name. The 0xff mixed in after each
    // text keeps "ab" + "c" apart from "a" + "bc". Two items without an ID that share role and
    // name get the same key.
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](std::string_view text) {
        for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        hash = (hash ^ 0xffu) * 16777619u;
    };
    mix(item.role);
    if (!single) mix(item.name);
    return hash | 1u; // never 0
}

} // namespace

namespace {

// The containers the window's widgets are grouped in, made where their first
// member comes.
struct Group {
    std::string_view name;
    AccessibleRole role;
    std::string_view members[3];
};
constexpr Group GROUPS[] = {
    {"Presets", AccessibleRole::List, {"row"}},
    {"Library", AccessibleRole::List, {"entry"}},
    {"Surface", AccessibleRole::Panel, {"pad", "knob", "fader"}},
};
constexpr std::size_t GROUP_COUNT = std::size(GROUPS);

// Groups with fewer than three roles leave empty slots in `members`; the test for empty keeps an
// item with an empty role from matching them.
const Group* group_of(std::string_view role) {
    for (const Group& group : GROUPS)
        for (std::string_view member : group.members)
            if (!member.empty() && member == role) return &group;
    return nullptr;
}

// Fields set one by one: the node's strings keep their room from frame to frame.
void make_container(AccessibleNode& node, const Group& group) {
    // The ID comes from the group's place in GROUPS, so it is the same in every frame. `group`
    // must therefore be an element of GROUPS itself, not a copy, or the pointer difference means
    // nothing.
    node.id =
        static_cast<unsigned>(0x9e3779b1u * (static_cast<unsigned>(&group - GROUPS) + 1)) | 1u;
    node.role = group.role;
    node.name.assign(group.name);
    node.description.clear();
    node.text.clear();
    node.has_number = false;
    node.number = node.min = node.max = 0;
    node.states = STATE_ENABLED | STATE_SHOWING;
    node.action = AccessibleAction::None;
    node.live = false;
    node.parent = -1;
    node.x0 = node.y0 = node.x1 = node.y1 = 0;
}

} // namespace

// Works in three passes: nodes from items, then the containers' rectangles, then the marks that go
// by name. The later passes need the complete node list.
void accessible_frame_from(const std::vector<ExposedItem>& items, AccessibleFrame& frame) {
    std::size_t count = 0;
    // Index of each group's container in `frame.nodes`, or -1 before its first member. Indexes
    // stay valid when emplace_back moves the nodes; pointers would not.
    std::int32_t containers[GROUP_COUNT];
    std::fill(std::begin(containers), std::end(containers), -1);
    frame.not_written = false;
    bool in_log_entry = false;
    for (const ExposedItem& item : items) {
        const bool mark =
            item.role == "mark" || (item.role == "header" && item.name == "not written");
        // A mark takes no node, so `count` stays put and the node before it remains the last one.
        // It also leaves `in_log_entry` as it was.
        if (mark) {
            if (item.role == "header")
                frame.not_written = true;
            else if (count > 0)
                frame.nodes[count - 1].states |=
                    STATE_NOT_WRITTEN; // exposed right after what it marks
            continue;
        }
        std::int32_t parent = -1;
        if (const Group* group = group_of(item.role)) {
            std::int32_t& container = containers[static_cast<std::size_t>(group - GROUPS)];
            // The container is placed just before its first member, so a parent's index is always
            // lower than its children's. The items button, row, row become button (0), Presets
            // (1), row (2), row (3), and both rows have parent 1. Later rows join the same
            // container even when other widgets lie between.
            if (container < 0) {
                if (count == frame.nodes.size()) frame.nodes.emplace_back();
                container = static_cast<std::int32_t>(count);
                make_container(frame.nodes[count++], *group);
            }
            parent = container;
        }
        if (count == frame.nodes.size()) frame.nodes.emplace_back();
        // Taken only after the container has been added, since growing the vector would leave an
        // earlier reference dangling. The node may be a leftover from the last frame, so every
        // field is set anew.
        AccessibleNode& node = frame.nodes[count++];
        node.parent = parent;
        const RoleOf& role = role_of(item.role);
        node.id = key_of(item);
        node.role = role.role;
        node.action = role.action;
        node.name.assign(item.name);
        node.description.assign(help_of(item.name));
        node.text.assign(item.value);
        node.has_number = false;
        node.number = node.min = node.max = 0;
        node.states = role.states;
        if (item.enabled) node.states |= STATE_ENABLED;
        if (item.visible) node.states |= STATE_SHOWING;
        if (item.focused && (node.states & STATE_FOCUSABLE)) node.states |= STATE_FOCUSED;
        if (role.role == AccessibleRole::CheckBox && item.value == "1")
            node.states |= STATE_CHECKED;
        if ((role.role == AccessibleRole::PageTab && item.value == "1") || item.selected)
            node.states |= STATE_SELECTED;
        // `role` still says Entry after `node.role` becomes SpinButton. If the shown text is no
        // whole number, as in a field just emptied, the range stays and `has_number` is false.
        if (role.role == AccessibleRole::Entry && item.has_range) {
            node.role = AccessibleRole::SpinButton;
            node.min = item.min;
            node.max = item.max;
            node.has_number = read_int(item.value, node.number);
        }
        if (role.role == AccessibleRole::ProgressBar) {
            // "done / total"
            const std::string_view shown = item.value;
            // For "3 / 12" the separator is found at 1: "3" becomes the number and "12", three
            // characters further on, the maximum. The minimum stays 0.
            const std::size_t slash = shown.find(" / ");
            if (slash != std::string_view::npos && read_int(shown.substr(0, slash), node.number) &&
                read_int(shown.substr(slash + 3), node.max))
                node.has_number = true;
        }
        // A log entry: its time, then its lines.
        if (item.role == "time")
            in_log_entry = true;
        else if (item.role != "text")
            in_log_entry = false;
        // Only texts that follow a time count as log lines. In time, text, text, button, text the
        // first two texts are live and the last is not, because the button ended the entry.
        node.live = role.role == AccessibleRole::StatusBar || (in_log_entry && item.role == "text");
        node.x0 = item.x0;
        node.y0 = item.y0;
        node.x1 = item.x1;
        node.y1 = item.y1;
    }
    // Drops nodes left from a longer frame; the passes below walk the whole vector and would
    // otherwise pick them up.
    frame.nodes.resize(count);
    // A container spans its members.
    for (const std::int32_t container : containers) {
        if (container < 0) continue;
        AccessibleNode& box = frame.nodes[static_cast<std::size_t>(container)];
        // The first member sets the box outright, as the zeros from make_container would stretch
        // it to the window's origin. Members (10, 20)-(50, 30) and (10, 32)-(50, 42) give (10,
        // 20)-(50, 42).
        bool first = true;
        for (const AccessibleNode& node : frame.nodes) {
            if (node.parent != container) continue;
            box.x0 = first ? node.x0 : std::min(box.x0, node.x0);
            box.y0 = first ? node.y0 : std::min(box.y0, node.y0);
            box.x1 = first ? node.x1 : std::max(box.x1, node.x1);
            box.y1 = first ? node.y1 : std::max(box.y1, node.y1);
            first = false;
        }
    }
    // A mark is named after what it marks ("Pad 5: note/Note differs from the
    // unit"), and drawn before or after it.
    constexpr std::string_view TAIL = " differs from the unit";
    for (const ExposedItem& item : items) {
        const std::string_view name = item.name;
        if (item.role != "mark" || !name.ends_with(TAIL)) continue;
        const std::string_view marked = name.substr(0, name.size() - TAIL.size());
        // Every node of that name is flagged except labels, so a plain text that happens to read
        // the same stays unmarked.
        for (AccessibleNode& node : frame.nodes)
            if (node.name == marked && node.role != AccessibleRole::Label)
                node.states |= STATE_NOT_WRITTEN;
    }
}

// Events come in a fixed order: removals first, then the new frame's nodes from first to last.
// Nodes pair by `id` and `role`, so a widget whose role changes is reported as removed and added.
// One that merely moved gives no event.
void accessible_changes(const AccessibleFrame& before, const AccessibleFrame& now,
                        std::vector<AccessibleEvent>& events) {
    events.clear();
    if (before == now) return;
    // Searches from `hint` and wraps round, so each node is tried once: with 4 nodes and hint 5
    // the order is 1, 2, 3, 0. Returns the node count when nothing matches; for an empty list the
    // loop never runs, so there is no division by zero.
    const auto find = [](const std::vector<AccessibleNode>& nodes, const AccessibleNode& node,
                         std::size_t hint) -> std::size_t {
        // Usually at the same place, or a few places off.
        const std::size_t n = nodes.size();
        for (std::size_t step = 0; step < n; ++step) {
            const std::size_t i = (hint + step) % n;
            if (nodes[i].id == node.id && nodes[i].role == node.role) return i;
        }
        return n;
    };
    for (std::size_t i = 0; i < before.nodes.size(); ++i)
        if (find(now.nodes, before.nodes[i], i) == now.nodes.size())
            events.push_back({AccessibleChange::Removed, i});
    for (std::size_t i = 0; i < now.nodes.size(); ++i) {
        const AccessibleNode& node = now.nodes[i];
        const std::size_t j = find(before.nodes, node, i);
        if (j == before.nodes.size()) {
            events.push_back({AccessibleChange::Added, i});
            // Nothing is announced when the earlier frame was empty, or the log lines already
            // there would all be read out at the start.
            if (node.live && !before.nodes.empty())
                events.push_back({AccessibleChange::Announce, i});
            // An added node has no old states to compare, so one that appears with the focus needs
            // its own Focus event here.
            if (node.states & STATE_FOCUSED) events.push_back({AccessibleChange::Focus, i});
            continue;
        }
        const AccessibleNode& old = before.nodes[j];
        // A status item without an ID is keyed by role alone, so its new text arrives here as a
        // changed name. A new log line has a new key and is announced as an added node above.
        if (old.name != node.name) {
            events.push_back({AccessibleChange::Name, i});
            if (node.live) events.push_back({AccessibleChange::Announce, i});
        }
        if (old.description != node.description)
            events.push_back({AccessibleChange::Description, i});
        if (old.text != node.text || old.number != node.number ||
            old.has_number != node.has_number || old.min != node.min || old.max != node.max)
            events.push_back({AccessibleChange::Value, i});
        // The exclusive or leaves just the bits that flipped: 0x83 (enabled, focusable, showing)
        // to 0x87 gives 0x04, the focus bit. Gaining the focus adds a Focus event after the States
        // one; losing it gives States only.
        if (const std::uint16_t changed = old.states ^ node.states; changed) {
            events.push_back({AccessibleChange::States, i, changed});
            if ((changed & STATE_FOCUSED) && (node.states & STATE_FOCUSED))
                events.push_back({AccessibleChange::Focus, i});
        }
    }
}

} // namespace padloom
