#include "ui/accessible_tree.h"

#include "editor/field_help.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace padloom {

namespace {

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

bool read_int(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// Items drawn without an ID (texts, log lines) are known by role and name; the
// window's one status line, progress, hint and such by their role alone, so
// that a new text is a change of the same object.
unsigned key_of(const ExposedItem& item) {
    if (item.id != 0) return item.id;
    static constexpr std::string_view SINGLE[] = {"status", "progress", "hint",  "firmware",
                                                  "light",  "hover",    "header"};
    const bool single =
        std::find(std::begin(SINGLE), std::end(SINGLE), item.role) != std::end(SINGLE);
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

void accessible_frame_from(const std::vector<ExposedItem>& items, AccessibleFrame& frame) {
    std::size_t count = 0;
    frame.not_written = false;
    bool in_log_entry = false;
    for (const ExposedItem& item : items) {
        const bool mark =
            item.role == "mark" || (item.role == "header" && item.name == "not written");
        if (mark) {
            if (item.role == "header")
                frame.not_written = true;
            else if (count > 0)
                frame.nodes[count - 1].states |=
                    STATE_NOT_WRITTEN; // exposed right after what it marks
            continue;
        }
        if (count == frame.nodes.size()) frame.nodes.emplace_back();
        AccessibleNode& node = frame.nodes[count++];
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
        if (role.role == AccessibleRole::PageTab && item.value == "1")
            node.states |= STATE_SELECTED;
        if (role.role == AccessibleRole::Entry && item.has_range) {
            node.role = AccessibleRole::SpinButton;
            node.min = item.min;
            node.max = item.max;
            node.has_number = read_int(item.value, node.number);
        }
        if (role.role == AccessibleRole::ProgressBar) {
            // "done / total"
            const std::string_view shown = item.value;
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
        node.live = role.role == AccessibleRole::StatusBar || (in_log_entry && item.role == "text");
        node.x0 = item.x0;
        node.y0 = item.y0;
        node.x1 = item.x1;
        node.y1 = item.y1;
    }
    frame.nodes.resize(count);
    // A mark is named after what it marks ("Pad 5: note/Note differs from the
    // unit"), and drawn before or after it.
    constexpr std::string_view TAIL = " differs from the unit";
    for (const ExposedItem& item : items) {
        const std::string_view name = item.name;
        if (item.role != "mark" || !name.ends_with(TAIL)) continue;
        const std::string_view marked = name.substr(0, name.size() - TAIL.size());
        for (AccessibleNode& node : frame.nodes)
            if (node.name == marked && node.role != AccessibleRole::Label)
                node.states |= STATE_NOT_WRITTEN;
    }
}

void accessible_changes(const AccessibleFrame& before, const AccessibleFrame& now,
                        std::vector<AccessibleEvent>& events) {
    events.clear();
    if (before == now) return;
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
            if (node.live && !before.nodes.empty())
                events.push_back({AccessibleChange::Announce, i});
            if (node.states & STATE_FOCUSED) events.push_back({AccessibleChange::Focus, i});
            continue;
        }
        const AccessibleNode& old = before.nodes[j];
        if (old.name != node.name) {
            events.push_back({AccessibleChange::Name, i});
            if (node.live) events.push_back({AccessibleChange::Announce, i});
        }
        if (old.description != node.description)
            events.push_back({AccessibleChange::Description, i});
        if (old.text != node.text || old.number != node.number ||
            old.has_number != node.has_number || old.min != node.min || old.max != node.max)
            events.push_back({AccessibleChange::Value, i});
        if (const std::uint16_t changed = old.states ^ node.states; changed) {
            events.push_back({AccessibleChange::States, i, changed});
            if ((changed & STATE_FOCUSED) && (node.states & STATE_FOCUSED))
                events.push_back({AccessibleChange::Focus, i});
        }
    }
}

} // namespace padloom
