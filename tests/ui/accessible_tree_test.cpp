/*
 * Checks how a flat list of exposed interface items becomes a tree of accessible nodes, and which
 * events the difference between two such trees yields. The tests build items by hand, turn them
 * into a frame and read its nodes, or hand two frames to the comparison and look for events by
 * kind and node index. Nodes keep the order of their items, but a container adds a node and some
 * items yield none, so a test reads nodes by position only where it knows the layout, and
 * otherwise looks them up by name.
 */
#include "editor/field_help.h"
#include "ui/accessible_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace padloom {
namespace {

// Sets the far corner to 10, 10 and leaves flags, range and near corner at their defaults, which a
// test then changes on the returned item. Lists holding several controls give each an id of its
// own, while their plain texts keep 0.
ExposedItem item(std::string role, std::string name, std::string value = {}, unsigned id = 0) {
    ExposedItem e;
    e.role = std::move(role);
    e.name = std::move(name);
    e.value = std::move(value);
    e.id = id;
    e.x1 = e.y1 = 10;
    return e;
}

AccessibleFrame frame_of(const std::vector<ExposedItem>& items) {
    AccessibleFrame frame;
    accessible_frame_from(items, frame);
    return frame;
}

std::vector<AccessibleEvent> changes(const AccessibleFrame& before, const AccessibleFrame& now) {
    std::vector<AccessibleEvent> events;
    accessible_changes(before, now, events);
    return events;
}

// Returns the first node with this name, as a reference into the frame's own nodes, so the frame
// must outlive it. A missing name fails the test without ending it, and the static empty node then
// keeps the reference valid.
const AccessibleNode& named(const AccessibleFrame& frame, std::string_view name) {
    for (const AccessibleNode& node : frame.nodes)
        if (node.name == name) return node;
    static const AccessibleNode none;
    ADD_FAILURE() << "no node " << name;
    return none;
}

// Looks for one event and ignores the rest, so a test that must rule out other events checks for
// an empty list or asserts their absence one by one.
bool has(const std::vector<AccessibleEvent>& events, AccessibleChange change, std::size_t index) {
    return std::any_of(events.begin(), events.end(), [&](const AccessibleEvent& e) {
        return e.change == change && e.index == index;
    });
}

TEST(AccessibleTree, EachExposedRoleHasItsStandardRoleAndAction) {
    struct Case {
        const char* exposed;
        AccessibleRole role;
        AccessibleAction action;
    };
    const Case cases[] = {
        {"button", AccessibleRole::PushButton, AccessibleAction::Press},
        {"check", AccessibleRole::CheckBox, AccessibleAction::Press},
        {"combo", AccessibleRole::ComboBox, AccessibleAction::Press},
        {"option", AccessibleRole::MenuItem, AccessibleAction::Press},
        {"field", AccessibleRole::Entry, AccessibleAction::Press},
        {"tab", AccessibleRole::PageTab, AccessibleAction::Press},
        {"row", AccessibleRole::ListItem, AccessibleAction::Press},
        {"entry", AccessibleRole::ListItem, AccessibleAction::Press},
        {"pad", AccessibleRole::PushButton, AccessibleAction::Select},
        {"knob", AccessibleRole::PushButton, AccessibleAction::Select},
        {"fader", AccessibleRole::PushButton, AccessibleAction::Select},
        {"status", AccessibleRole::StatusBar, AccessibleAction::None},
        {"progress", AccessibleRole::ProgressBar, AccessibleAction::None},
        {"dialog", AccessibleRole::Dialog, AccessibleAction::None},
        {"hover", AccessibleRole::ToolTip, AccessibleAction::None},
        {"text", AccessibleRole::Label, AccessibleAction::None},
        {"hint", AccessibleRole::Label, AccessibleAction::None},
    };
    // Each item gets a frame of its own and the same id, 7, so the differences in role, action and
    // focusability come from the role string alone.
    for (const Case& c : cases) {
        const AccessibleFrame frame = frame_of({item(c.exposed, "x", "", 7)});
        // Ends the test here when no node was made, since taking the last element of an empty
        // vector is undefined.
        ASSERT_FALSE(frame.nodes.empty()) << c.exposed;
        const AccessibleNode& node = frame.nodes.back(); // after its list or panel, if any
        EXPECT_EQ(node.role, c.role) << c.exposed;
        EXPECT_EQ(node.action, c.action) << c.exposed;
        // Focusable and actionable go together: a status line stays out of the focus order even
        // with a non-zero id.
        EXPECT_EQ((node.states & STATE_FOCUSABLE) != 0, c.action != AccessibleAction::None)
            << c.exposed;
    }
}

TEST(AccessibleTree, StatesComeFromTheWidgetsState) {
    ExposedItem disabled = item("button", "Write preset", "", 1);
    disabled.enabled = false;
    ExposedItem hidden = item("row", "Preset 16", "", 2);
    hidden.visible = false;
    ExposedItem focused = item("button", "Connect", "", 3);
    focused.focused = true;
    ExposedItem chosen = item("row", "Preset 2", "", 9);
    chosen.selected = true;
    ExposedItem focused_text = item("text", "Connected", "", 0);
    focused_text.focused = true; // texts take no focus
    const AccessibleFrame frame =
        frame_of({disabled, hidden, focused, focused_text, item("check", "Select by touch", "1", 4),
                  item("check", "Program/bank", "0", 5), item("tab", "Inspector", "1", 6),
                  item("tab", "Library", "0", 8), chosen});
    const char* const names[] = {"Write preset",    "Preset 16",    "Connect",   "Connected",
                                 "Select by touch", "Program/bank", "Inspector", "Library"};
    // Looks nodes up by name because the rows bring a list node into the frame, which shifts
    // positions away from those of the items.
    const auto states = [&](std::size_t i) { return named(frame, names[i]).states; };
    EXPECT_FALSE(states(0) & STATE_ENABLED);
    EXPECT_TRUE(states(0) & STATE_SHOWING);
    EXPECT_TRUE(states(1) & STATE_ENABLED);
    // An item that is not visible keeps its node and only loses the showing state.
    EXPECT_FALSE(states(1) & STATE_SHOWING);
    EXPECT_TRUE(states(2) & STATE_FOCUSED);
    EXPECT_FALSE(states(3) & STATE_FOCUSED);
    EXPECT_TRUE(states(4) & STATE_CHECKED);
    EXPECT_FALSE(states(5) & STATE_CHECKED);
    // An unchecked box must still say that it can be checked; without that state it would look
    // like a control with nothing to check.
    EXPECT_TRUE(states(5) & STATE_CHECKABLE);
    // A tab takes its selection from its value, "1" or "0", whereas a row takes it from the
    // selected flag, as with Preset 2 below.
    EXPECT_TRUE(states(6) & STATE_SELECTED);
    EXPECT_FALSE(states(7) & STATE_SELECTED);
    EXPECT_TRUE(named(frame, "Preset 2").states & STATE_SELECTED);
    EXPECT_FALSE(named(frame, "Preset 16").states & STATE_SELECTED);
}

TEST(AccessibleTree, NumberFieldsAreSpinButtonsWithTheirRange) {
    ExposedItem note = item("field", "Pad 1: note/Note", "36", 10);
    note.has_range = true;
    note.max = 127;
    ExposedItem typing = item("field", "Pad 2: note/Note", "3", 11);
    typing.has_range = true;
    typing.max = 127;
    ExposedItem outside = item("field", "Knob C1/Min", "200", 12); // kept as the unit holds it
    outside.has_range = true;
    outside.max = 127;
    ExposedItem half = item("field", "Pad 3: note/Note", "D#", 13); // half typed
    half.has_range = true;
    half.max = 127;
    const AccessibleFrame frame =
        frame_of({note, typing, outside, half, item("field", "library search", "kick", 14),
                  item("progress", "Progress", "40 / 160")});
    // No item here needs a container, so node positions equal item positions. Only max was set on
    // the fields, so the lower end of 0 is the default.
    EXPECT_EQ(frame.nodes[0].role, AccessibleRole::SpinButton);
    EXPECT_TRUE(frame.nodes[0].has_number);
    EXPECT_EQ(frame.nodes[0].number, 36);
    EXPECT_EQ(frame.nodes[0].min, 0);
    EXPECT_EQ(frame.nodes[0].max, 127);
    EXPECT_EQ(frame.nodes[1].number, 3);
    // The number is not clamped: 200 stays 200 although the range ends at 127.
    EXPECT_EQ(frame.nodes[2].number, 200);
    // "D#" gives no number, yet its text is kept, so what has been typed so far can still be read.
    EXPECT_FALSE(frame.nodes[3].has_number);
    EXPECT_EQ(frame.nodes[3].text, "D#");
    // Without a range the field stays a plain text entry.
    EXPECT_EQ(frame.nodes[4].role, AccessibleRole::Entry);
    EXPECT_EQ(frame.nodes[4].text, "kick");
    EXPECT_TRUE(frame.nodes[5].has_number);
    // The text "40 / 160" is split into the current number, 40, and the upper end, 160.
    EXPECT_EQ(frame.nodes[5].number, 40);
    EXPECT_EQ(frame.nodes[5].max, 160);
}

TEST(AccessibleTree, PresetRowsLibraryEntriesAndTheSurfaceLieInTheirContainers) {
    ExposedItem pad = item("pad", "Pad 1", "C1", 1);
    pad.x0 = 300;
    pad.y0 = 200;
    pad.x1 = 380;
    pad.y1 = 280;
    ExposedItem knob = item("knob", "C1", "CC1", 2);
    knob.x0 = 290;
    knob.y0 = 100;
    knob.x1 = 330;
    knob.y1 = 140;
    const AccessibleFrame frame =
        frame_of({item("button", "Connect", "", 3), item("row", "Preset 1", "", 4),
                  item("row", "Preset 2", "", 5), pad, item("text", "between"), knob,
                  item("entry", "Kept bank", "bank", 6)});
    // Subtracting the start of the array turns a node's address into its index, which holds only
    // for a name the frame contains. The result is signed to compare with parent, where -1 marks a
    // node outside any container.
    const auto index_of = [&](std::string_view name) {
        return static_cast<std::int32_t>(&named(frame, name) - frame.nodes.data());
    };
    EXPECT_EQ(named(frame, "Presets").role, AccessibleRole::List);
    EXPECT_EQ(named(frame, "Library").role, AccessibleRole::List);
    EXPECT_EQ(named(frame, "Surface").role, AccessibleRole::Panel);
    EXPECT_EQ(named(frame, "Connect").parent, -1);
    EXPECT_EQ(named(frame, "between").parent, -1);
    EXPECT_EQ(named(frame, "Preset 1").parent, index_of("Presets"));
    EXPECT_EQ(named(frame, "Preset 2").parent, index_of("Presets"));
    // The pad and the knob share one panel although a text stands between them in the list, and
    // that text stays at the top level.
    EXPECT_EQ(named(frame, "Pad 1").parent, index_of("Surface"));
    EXPECT_EQ(named(frame, "C1").parent, index_of("Surface"));
    EXPECT_EQ(named(frame, "Kept bank").parent, index_of("Library"));
    // A container comes before its children in the node order.
    EXPECT_LT(index_of("Presets"), index_of("Preset 1"));
    // The surface spans its controls.
    const AccessibleNode& surface = named(frame, "Surface");
    // The panel's box is the union of both controls: left is the lesser of 300 and 290, top of 200
    // and 100, right the greater of 380 and 330, bottom of 280 and 140.
    EXPECT_EQ(surface.x0, 290);
    EXPECT_EQ(surface.y0, 100);
    EXPECT_EQ(surface.x1, 380);
    EXPECT_EQ(surface.y1, 280);
    // The containers keep their identity from frame to frame.
    EXPECT_TRUE(
        changes(frame, frame_of({item("button", "Connect", "", 3), item("row", "Preset 1", "", 4),
                                 item("row", "Preset 2", "", 5), pad, item("text", "between"), knob,
                                 item("entry", "Kept bank", "bank", 6)}))
            .empty());
}

TEST(AccessibleTree, DescriptionsAreTheFieldHelpWithoutTheSectionOfAControl) {
    const AccessibleFrame frame =
        frame_of({item("combo", "Pad 5: note/Mode", "Note toggle", 1),
                  item("button", "Read from unit", "", 2), item("field", "Knob C3/Min", "0", 3),
                  item("text", "a log line")});
    // The part up to the colon is dropped and the rest capitalised before the lookup: "Pad 5:
    // note/Mode" becomes "Note/Mode". For the knob below, the part up to the slash goes, leaving
    // "Min".
    EXPECT_EQ(frame.nodes[0].description, field_help("Note/Mode"));
    // Equality alone would also hold if both sides were empty, so this shows that the help text
    // exists.
    EXPECT_FALSE(frame.nodes[0].description.empty());
    EXPECT_EQ(frame.nodes[1].description, field_help("Read from unit"));
    EXPECT_FALSE(frame.nodes[1].description.empty());
    EXPECT_EQ(frame.nodes[2].description, field_help("Min"));
    EXPECT_TRUE(frame.nodes[3].description.empty());
}

TEST(AccessibleTree, MarksBecomeTheNotWrittenStateOfWhatTheyMark) {
    const AccessibleFrame frame =
        frame_of({item("header", "Preset 3"), item("header", "not written"),
                  item("combo", "Preset/Channel", "Ch 2", 1),
                  item("mark", "Preset/Channel differs from the unit"),
                  item("combo", "Preset/Pressure", "Off", 2)});
    // Five items leave three nodes: the "not written" header and the mark yield none, and set a
    // flag on the frame and a state on the Channel node instead. The size is asserted first
    // because the indices below rely on it.
    ASSERT_EQ(frame.nodes.size(), 3u);
    EXPECT_TRUE(frame.not_written);
    EXPECT_TRUE(frame.nodes[1].states & STATE_NOT_WRITTEN);
    EXPECT_FALSE(frame.nodes[2].states & STATE_NOT_WRITTEN);
    EXPECT_FALSE(frame_of({item("header", "Preset 3")}).not_written);
}

TEST(AccessibleTree, NothingIsAnnouncedForAFrameLikeTheLast) {
    std::vector<ExposedItem> items{item("button", "Connect", "", 1), item("status", "Ready."),
                                   item("time", "14:02:33"), item("text", "Connected")};
    EXPECT_TRUE(changes(frame_of(items), frame_of(items)).empty());
    // Moved on the screen only: nothing a screen reader says.
    std::vector<ExposedItem> moved = items;
    // Shifts each item by one while names, values and states stay the same.
    for (ExposedItem& e : moved) e.y0 += 1;
    EXPECT_TRUE(changes(frame_of(items), frame_of(moved)).empty());
}

TEST(AccessibleTree, ChangesAreTheFocusTheValueTheStatesAndNewLines) {
    ExposedItem connect = item("button", "Connect", "", 1);
    ExposedItem read = item("button", "Read from unit", "", 2);
    ExposedItem note = item("field", "Pad 1: note/Note", "36", 3);
    note.has_range = true;
    note.max = 127;
    connect.focused = true;
    read.enabled = false;
    const std::vector<ExposedItem> before{connect,
                                          read,
                                          note,
                                          item("status", "Looking for the Trigger Finger…"),
                                          item("time", "14:02:33"),
                                          item("text", "Started")};
    // The list above holds copies, so changing these items now leaves the earlier state untouched.
    connect.focused = false;
    read.focused = true;
    read.enabled = true;
    note.value = "37";
    const std::vector<ExposedItem> after{connect,
                                         read,
                                         note,
                                         item("status", "Read all 16 presets."),
                                         item("time", "14:02:33"),
                                         item("text", "Started"),
                                         item("time", "14:02:40"),
                                         item("text", "Read all 16 presets.")};
    const auto events = changes(frame_of(before), frame_of(after));
    EXPECT_TRUE(has(events, AccessibleChange::States, 0));
    // Losing focus is reported only as a change of states; the focus event goes to the node that
    // gains it.
    EXPECT_FALSE(has(events, AccessibleChange::Focus, 0));
    EXPECT_TRUE(has(events, AccessibleChange::Focus, 1));
    EXPECT_TRUE(has(events, AccessibleChange::States, 1));
    EXPECT_TRUE(has(events, AccessibleChange::Value, 2));
    // The status text is the node's name, so new text counts as a renamed node at index 3, not as
    // one removed and another added.
    EXPECT_TRUE(has(events, AccessibleChange::Name, 3));
    EXPECT_TRUE(has(events, AccessibleChange::Announce, 3)); // the status line is live
    EXPECT_TRUE(has(events, AccessibleChange::Added, 7));
    EXPECT_TRUE(has(events, AccessibleChange::Announce, 7));  // a new log line
    EXPECT_FALSE(has(events, AccessibleChange::Announce, 6)); // its time is not said
    EXPECT_FALSE(has(events, AccessibleChange::Added, 5));    // the old line is the same object
    EXPECT_FALSE(has(events, AccessibleChange::Name, 0));

    // With the frames swapped, the two log lines vanish. A removed node's index refers to the
    // earlier frame: 6 and 7 exist among its eight nodes, while the later frame ends at 5.
    const auto back = changes(frame_of(after), frame_of(before));
    EXPECT_TRUE(has(back, AccessibleChange::Removed, 7));
    EXPECT_TRUE(has(back, AccessibleChange::Removed, 6));
}

} // namespace
} // namespace padloom
