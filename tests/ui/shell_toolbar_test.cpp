// The toolbar, the confirmation dialogs, the status row and the header, driven
// through headless frames and synthetic clicks.
#include "editor/actions.h"
#include "protocol/drumkit.h"
#include "shell_fixture.h"
#include "ui/editor_colours.h"
#include "ui/shortcuts.h"

#include <gtest/gtest.h>

#include <numeric>

namespace padloom {
namespace {

// Each test brings the app into a state, either by setting EditorApp fields or by sending worker
// events, then runs frames so that the window draws that state. It reads the result from the items
// the last frame exposed by name and role, from the app's own fields and from the commands queued
// for the worker. ToolbarTest starts with no connection and no loaded bank, and DialogTest builds
// on it with a connected unit whose presets have been read. A check made without frames() after a
// change still sees the items drawn before it, and some tests rely on that.
const char* const DEVICE_BUTTONS[] = {"Connect", "Read from unit", "Write preset",
                                      "Write all\u2026", "Drumkit presets\u2026"};

class ToolbarTest : public ::testing::Test {
  protected:
    // Items can only be found and clicked by name once a frame has drawn them. The second frame
    // lets the layout settle, since ImGui sizes a window that fits its content from what the frame
    // before submitted.
    void SetUp() override {
        shell.checked_frame();
        shell.checked_frame();
    }
    void frames(int count = 2) {
        for (int i = 0; i < count; ++i) shell.checked_frame();
    }
    // Goes through the worker event instead of setting connected_port, so the app's own handling
    // of a new connection runs. No bank is loaded by it: Write preset, Write all and Save stay
    // disabled until a test loads one.
    void connect() {
        shell.events.send(event::Connected{"Trigger Finger"});
        frames();
    }
    // Enabled state of the toolbar in order: Connect, Read, Write preset,
    // Write all, Drumkit, Save, Load.
    std::vector<bool> states() {
        std::vector<bool> all;
        // The order of DEVICE_BUTTONS fixes positions 0 to 4 of the result, and the two file
        // buttons take 5 and 6. Reordering the array shifts the meaning of the expected vectors in
        // the tests.
        for (const char* name : DEVICE_BUTTONS) all.push_back(shell.enabled(name));
        all.push_back(shell.enabled("Save .syx\u2026"));
        all.push_back(shell.enabled("Load .syx\u2026"));
        return all;
    }
    // Picks the commands of one type and skips the others, so a count from here says nothing about
    // what else was sent. Where that matters, tests check shell.sent() itself.
    template <class Command> std::vector<Command> sent_of() {
        std::vector<Command> found;
        for (WorkerCommand& command : shell.sent())
            if (auto* c = std::get_if<Command>(&command)) found.push_back(std::move(*c));
        return found;
    }

    ShellHarness shell;
    // Bound to a member of shell, so it has to be declared after it: members are initialised in
    // the order of their declaration.
    EditorApp& app = shell.app;
};

// The table holds these rules: Connect needs an idle app; Read and Drumkit need a connection as
// well; the two writes need a loaded bank on top of that; Save needs only a loaded bank; Load is
// enabled in every row. Connected without a bank therefore gives {1, 1, 0, 0, 1, 0, 1}.
TEST_F(ToolbarTest, EnabledStatesFollowConnectionBusyAndLoadedBank) {
    struct Case {
        const char* name;
        bool connected, busy, loaded;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"start", false, false, false, {1, 0, 0, 0, 0, 0, 1}},
        {"connected", true, false, false, {1, 1, 0, 0, 1, 0, 1}},
        {"connected, loaded", true, false, true, {1, 1, 1, 1, 1, 1, 1}},
        {"connected, loaded, busy", true, true, true, {0, 0, 0, 0, 0, 1, 1}},
        {"loaded file, not connected", false, false, true, {1, 0, 0, 0, 0, 1, 1}},
        {"busy, not connected", false, true, false, {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // All rows run on one app, so each must set all three conditions. Without the reset, a row
        // that is not connected would inherit the port of the row before.
        if (c.connected)
            app.connected_port = "Trigger Finger";
        else
            app.connected_port.reset();
        app.busy = c.busy;
        app.bank_loaded = c.loaded;
        frames();
        EXPECT_EQ(states(), c.expected) << c.name;
    }
}

TEST_F(ToolbarTest, ReadFromUnitSetsBusyAndReadingUntilTheReadCloses) {
    connect();
    ASSERT_TRUE(shell.gui.click(app, "Read from unit"));
    EXPECT_EQ(sent_of<command::ReadAll>().size(), 1u);
    EXPECT_TRUE(app.busy);
    EXPECT_EQ(app.status_text, "Reading\u2026");
    EXPECT_EQ(app.status_tone, StatusTone::Neutral);
    frames();
    // No bank has been loaded yet, so Save is off too and only Load is left.
    EXPECT_EQ(states(), (std::vector<bool>{0, 0, 0, 0, 0, 0, 1}));

    // The one event ends the busy state and also loads the bank, which is why all seven buttons
    // come on and not just the four that were enabled after connecting.
    shell.events.send(event::PresetsRead{default_bank()});
    frames();
    EXPECT_EQ(states(), (std::vector<bool>{1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(ToolbarTest, ClicksOnDisabledButtonsDoNothing) {
    // click() returns true for a disabled button as well: it tells that the item was found, not
    // that it acted. The checks after the loop show that nothing happened.
    for (const char* name : {"Read from unit", "Write preset", "Write all\u2026",
                             "Drumkit presets\u2026", "Save .syx\u2026"})
        ASSERT_TRUE(shell.gui.click(app, name)) << name;
    EXPECT_TRUE(shell.sent().empty());
    EXPECT_FALSE(app.busy);
    EXPECT_FALSE(app.confirm);
    EXPECT_TRUE(shell.chooser->save_suggestions.empty());
}

TEST_F(ToolbarTest, ConnectSendsConnect) {
    ASSERT_TRUE(shell.gui.click(app, "Connect"));
    EXPECT_EQ(sent_of<command::Connect>().size(), 1u);
    EXPECT_FALSE(app.busy);
}

TEST_F(ToolbarTest, WritePresetSendsACopyOfTheSelectedPreset) {
    connect();
    app.bank_loaded = true;
    // Index 6 is preset 7. The transpose sets it apart from its neighbours, so sending the wrong
    // preset would fail the comparison below.
    app.selected_preset = 6;
    app.bank[6].transpose = -5;
    frames();
    ASSERT_TRUE(shell.gui.click(app, "Write preset"));
    const auto writes = sent_of<command::Write>();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].presets.size(), 1u);
    EXPECT_EQ(writes[0].presets[0].index, 6u);
    EXPECT_EQ(writes[0].presets[0].preset, app.bank[6]);
    // The app keeps the indices it has sent, to match them with the verify result that comes back
    // later.
    EXPECT_EQ(app.pending_write, (std::vector<std::size_t>{6}));
    EXPECT_TRUE(app.busy);
}

// The buttons after the clicked one are drawn in the same frame and must
// already show the write under way.
TEST_F(ToolbarTest, WritePresetDisablesTheLaterDeviceButtonsInTheSameFrame) {
    connect();
    app.bank_loaded = true;
    frames();
    ASSERT_TRUE(shell.gui.click(app, "Write preset"));
    ASSERT_TRUE(app.busy);
    // No frames() before these checks: another frame would redraw the whole toolbar with busy
    // already set and hide a button that was updated too late.
    EXPECT_FALSE(shell.enabled("Write all\u2026"));
    EXPECT_FALSE(shell.enabled("Drumkit presets\u2026"));
    EXPECT_TRUE(shell.enabled("Save .syx\u2026"));
}

TEST_F(ToolbarTest, DrumkitHoverTextOnlyWhileEnabled) {
    const char* hover =
        "Presets 1-6 play Drumkit banks A-F on channel 10, with the knobs and faders on the "
        "kit's effects";
    // Moves the pointer to the middle of the button and looks for an active tooltip window,
    // whatever its wording. The pointer stays there afterwards, so the second call differs from
    // the first only in the connection.
    auto tooltip_shown = [&] {
        const ExposedItem button = shell.item("Drumkit presets\u2026");
        shell.gui.move_to(ImVec2((button.x0 + button.x1) / 2, (button.y0 + button.y1) / 2));
        frames(3);
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        for (const ImGuiWindow* window : g.Windows)
            if (window->Active && (window->Flags & ImGuiWindowFlags_Tooltip)) return true;
        return false;
    };
    EXPECT_FALSE(tooltip_shown());
    connect();
    EXPECT_TRUE(tooltip_shown()) << hover;
}

class DialogTest : public ToolbarTest {
  protected:
    void SetUp() override {
        // GoogleTest calls only the overriding SetUp, so the frames of the base class have to be
        // asked for here, before connect() relies on a drawn window.
        ToolbarTest::SetUp();
        connect();
        read_arrives(app, app.bank); // what the unit holds is known
        frames();
    }
    // Clicks the toolbar button and lets the dialog settle into place.
    void open(const char* button) {
        ASSERT_TRUE(shell.gui.click(app, button)) << button;
        frames();
    }
};

TEST_F(DialogTest, WriteAllAsksThenSendsAllSixteenInOrder) {
    // Only preset 4 is edited and marked, yet all sixteen are expected below: Write all does not
    // limit itself to marked presets.
    app.bank[3].transpose = 4;
    app.unwritten[3] = true;
    open("Write all\u2026");
    EXPECT_EQ(app.confirm, Confirmation::WriteAll);
    EXPECT_TRUE(shell.sent().empty()) << "nothing is sent before confirming";
    EXPECT_EQ(shell.item("Write all presets?").role, "dialog");

    ASSERT_TRUE(shell.gui.click(app, "Write"));
    EXPECT_FALSE(app.confirm);
    EXPECT_TRUE(app.busy);
    const auto writes = sent_of<command::Write>();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].presets.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(writes[0].presets[i].index, i);
        EXPECT_EQ(writes[0].presets[i].preset, app.bank[i]);
    }
    frames();
    EXPECT_FALSE(find_exposed("Write all presets?")) << "the dialog is gone";

    // The second member lists the presets that read back differently. Empty means that all of them
    // matched, and this is what clears the marks; confirming the dialog alone does not.
    shell.events.send(event::VerifyResult{app.bank, {}});
    frames();
    EXPECT_EQ(app.unwritten, decltype(app.unwritten){});
}

TEST_F(DialogTest, DrumkitReplacesPresetsOneToSixAndWritesThem) {
    // Preset 10 carries an edit outside the replaced range. It must keep both its content and its
    // mark, and must not be sent along with the six.
    app.bank[9].transpose = 7;
    app.unwritten[9] = true;
    const Preset untouched = app.bank[9];
    open("Drumkit presets\u2026");
    EXPECT_EQ(app.confirm, Confirmation::DrumkitPresets);
    ASSERT_TRUE(shell.gui.click(app, "Write"));

    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(app.bank[k], drumkit_preset(DRUMKIT_BASE_NOTES[k])) << k;
        // The marks stay until a verify result arrives, since the presets have only been sent so
        // far.
        EXPECT_TRUE(app.unwritten[k]) << k;
    }
    EXPECT_EQ(app.bank[9], untouched);
    EXPECT_TRUE(app.unwritten[9]);
    // Index 6 is the first preset past the replaced range of 0 to 5.
    EXPECT_FALSE(app.unwritten[6]);
    const auto writes = sent_of<command::Write>();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].presets.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(writes[0].presets[k].index, k);
    EXPECT_EQ(app.pending_write, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

// Opened before another write started (nothing behind the dialog takes a
// click, so the write is started directly), the dialog cannot start a second
// one; the one write's result is applied once, and a second result is not.
TEST_F(DialogTest, WriteStaysInertWhileAWriteRuns) {
    open("Write all\u2026");
    // A write of a single preset, so that the size checked below tells it from the sixteen the
    // dialog would send.
    ASSERT_TRUE(send_write(app, {0}));
    ASSERT_TRUE(app.busy);
    frames();
    EXPECT_FALSE(shell.enabled("Write"));
    ASSERT_TRUE(shell.gui.click(app, "Write"));
    EXPECT_EQ(app.confirm, Confirmation::WriteAll) << "the dialog stays open";
    const auto writes = sent_of<command::Write>();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].presets.size(), 1u);
    EXPECT_EQ(app.pending_write, (std::vector<std::size_t>{0}));

    // The unit's bank differs from the app's in preset 1, while the empty list reports success.
    // The app must take over what was read back, so the transpose of 2 ends up in app.bank.
    PresetBank unit = app.bank;
    unit[0].transpose = 2;
    shell.events.send(event::VerifyResult{unit, {}});
    frames();
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.bank, unit);
    EXPECT_EQ(app.status_text, "Written and verified: preset 1. Reselect it on the unit.");
    // The first result has used up the pending write, so this one belongs to no write: the bank
    // must stay as it is, with only a line in the log.
    PresetBank stray = unit;
    stray[5].transpose = 9;
    shell.events.send(event::VerifyResult{stray, {}});
    frames();
    EXPECT_EQ(app.bank, unit);
    EXPECT_EQ(app.log.back().text, "Ignored a write result that no write asked for");
    EXPECT_TRUE(shell.enabled("Write")) << "once the write is over";
}

TEST_F(DialogTest, DrumkitConfirmedDuringAReadChangesNothing) {
    app.bank[2].transpose = 3;
    app.unwritten[2] = true;
    const PresetBank before = app.bank;
    const auto marks = app.unwritten;
    open("Drumkit presets\u2026");
    // Started directly because the open dialog keeps clicks from the toolbar. The read makes the
    // app busy, which must turn the dialog's Write button off.
    start_read(app);
    frames();
    ASSERT_TRUE(shell.gui.click(app, "Write"));
    EXPECT_EQ(app.bank, before);
    EXPECT_EQ(app.unwritten, marks);
    EXPECT_TRUE(app.pending_write.empty());
    EXPECT_TRUE(sent_of<command::Write>().empty());
    EXPECT_EQ(app.confirm, Confirmation::DrumkitPresets);

    // The finished read replaces the whole bank, the edit to preset 3 included.
    shell.events.send(event::PresetsRead{default_bank()});
    frames();
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.bank, default_bank());
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
}

// Covers both dialogs with both ways out, four rounds on the same app. Each round has to leave the
// app idle with the dialog closed, or the next opener would not work.
TEST_F(DialogTest, CancelAndCloseChangeNothingButTheDialog) {
    for (bool use_close_button : {false, true}) {
        for (const char* opener : {"Write all\u2026", "Drumkit presets\u2026"}) {
            const PresetBank bank = app.bank;
            open(opener);
            ASSERT_TRUE(app.confirm);
            if (use_close_button) {
                ASSERT_TRUE(shell.gui.click(app, "Close"));
            } else {
                ASSERT_TRUE(shell.gui.click(app, "Cancel"));
            }
            EXPECT_FALSE(app.confirm) << opener << (use_close_button ? " close" : " cancel");
            EXPECT_EQ(app.bank, bank);
            EXPECT_FALSE(app.busy);
            EXPECT_TRUE(shell.sent().empty());
        }
    }
}

// Every button of the dialog, the close button included, takes the brass
// outline while the pointer is over it.
TEST_F(DialogTest, HoveredDialogButtonsAreOutlinedInBrass) {
    open("Write all\u2026");
    // Searches the vertices of the dialog's last drawn frame for exactly this packed colour, so a
    // blended or faded brass does not count.
    auto brass_drawn = [] {
        const ImGuiWindow* window = ImGui::FindWindowByName("Write all presets?");
        if (!window) return false;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
            if (vertex.col == packed(colour::BRASS)) return true;
        return false;
    };
    // The dialog must hold no brass before a button is hovered, otherwise the checks in the loop
    // would prove nothing.
    ASSERT_FALSE(brass_drawn());
    for (const char* name : {"Close", "Write", "Cancel"}) {
        const ExposedItem button = shell.item(name);
        shell.gui.move_to(ImVec2((button.x0 + button.x1) / 2, (button.y0 + button.y1) / 2));
        frames();
        EXPECT_TRUE(brass_drawn()) << name;
    }
}

TEST_F(DialogTest, TheOtherDialogCannotOpenOverAnOpenOne) {
    open("Write all\u2026");
    // open() succeeds here although no second dialog appears, because it only asserts that the
    // toolbar button was found.
    open("Drumkit presets\u2026");
    EXPECT_EQ(app.confirm, Confirmation::WriteAll);
    EXPECT_FALSE(find_exposed("Write Drumkit presets?"));
    EXPECT_TRUE(find_exposed("Write all presets?"));
}

TEST_F(ToolbarTest, NamingSelectorSwitchesTheNoteNaming) {
    EXPECT_EQ(shell.item("naming").value, "C3 = 60");
    ASSERT_TRUE(shell.gui.click(app, "naming"));
    // The choices of the list exist as items only after a frame has drawn the opened selector. The
    // choice is named with its "(sampler)" note, while the closed selector shows the short form.
    frames();
    ASSERT_TRUE(shell.gui.click(app, "C4 = 60 (sampler)"));
    EXPECT_EQ(app.naming, NoteNaming::C4Is60);
    frames();
    EXPECT_EQ(shell.item("naming").value, "C4 = 60");
}

TEST_F(ToolbarTest, StatusRowShowsToneAndFirmwareAtTheRightEnd) {
    EXPECT_FALSE(find_exposed("firmware 1.0"));
    shell.events.send(event::Firmware{"1.0"});
    frames();
    const ExposedItem status = shell.item(app.status_text);
    const ExposedItem firmware = shell.item("firmware 1.0");
    EXPECT_EQ(firmware.role, "firmware");
    EXPECT_GT(firmware.x0, status.x1);
    // The content ends 14 pixels before the width of 1180, so the text must end at 1166, give or
    // take 2.
    EXPECT_NEAR(firmware.x1, 1180 - 14, 2.0) << "right end of the top panel's content";
    EXPECT_NEAR(firmware.y0, status.y0, 1.0);
}

// The status text is drawn in its tone's colour and in no other tone's.
TEST_F(ToolbarTest, StatusTextTakesTheColourOfItsTone) {
    const std::uint32_t tones[] = {packed(colour::MUTED), packed(colour::GREEN),
                                   packed(colour::RED)};
    // Gives one flag per tone, in the order of the tones array. It looks only at the top panel, so
    // other panels may use these colours, but whatever else the top panel draws in one of them is
    // counted too. A missing window gives no flags and fails every case.
    auto tone_colours_drawn = [&] {
        std::vector<bool> drawn(std::size(tones), false);
        const ImGuiWindow* top = ImGui::FindWindowByName("##top_panel");
        if (!top) return drawn;
        for (const ImDrawVert& vertex : top->DrawList->VtxBuffer)
            for (std::size_t t = 0; t < std::size(tones); ++t)
                if (vertex.col == tones[t]) drawn[t] = true;
        return drawn;
    };
    struct Case {
        WorkerEvent event;
        std::vector<bool> expected; // neutral, success, failure
    };
    const Case cases[] = {
        {event::Status{"Reading preset 3\u2026"}, {true, false, false}},
        {event::PresetsRead{default_bank()}, {false, true, false}},
        {event::Error{"No reply from the unit."}, {false, false, true}},
        {event::NotFound{}, {false, false, true}},
        {event::Connected{"Trigger Finger"}, {false, true, false}},
    };
    for (const Case& c : cases) {
        // No read was started in this test, so the app is told by hand that one is awaited, as it
        // would be after a click on Read from unit.
        if (std::holds_alternative<event::PresetsRead>(c.event))
            app.awaiting = {PendingCommand::Read};
        shell.events.send(c.event);
        frames();
        EXPECT_EQ(tone_colours_drawn(), c.expected) << app.status_text;
    }
}

TEST_F(ToolbarTest, HeaderShowsThePresetAndItsMark) {
    app.selected_preset = 3;
    app.unwritten[3] = true;
    frames();
    // Asks for the role "header" because the preset list has items named in the same way. Index 3
    // is shown as Preset 4.
    EXPECT_TRUE(shell.find("header", "Preset 4"));
    EXPECT_TRUE(shell.find("header", "not written"));
    app.unwritten[3] = false;
    frames();
    EXPECT_TRUE(shell.find("header", "Preset 4"));
    EXPECT_FALSE(shell.find("header", "not written"));
}

TEST_F(ToolbarTest, NarrowWindowWrapsTheToolbar) {
    // SetUp has already drawn the window at its first size, so frames must follow the change
    // before positions are read. The checks then go down the window: Connect, the selector on a
    // lower line, the status row, the header.
    ImGui::GetIO().DisplaySize = ImVec2(640, 600);
    frames(3);
    const ExposedItem first = shell.item("Connect");
    const ExposedItem last = shell.item("naming");
    EXPECT_GT(last.y0, first.y1) << "the selector moved to a further line";
    EXPECT_LE(last.x1, 640 - 14 + 0.5f);
    const ExposedItem status = shell.item(app.status_text);
    EXPECT_GT(status.y0, last.y1);
    ASSERT_TRUE(shell.find("header", "Preset 1"));
    EXPECT_GT(shell.find("header", "Preset 1")->y0, status.y1)
        << "the panels start below the taller top bar";
}

} // namespace
} // namespace padloom

namespace padloom {
namespace {

// While a question is open, nothing behind it reacts: not a click on the
// surface, the preset list or the toolbar, nor a shortcut.
TEST_F(DialogTest, NothingBehindAnOpenQuestionReacts) {
    for (const char* opener : {"Write all\u2026", "Drumkit presets\u2026"}) {
        SCOPED_TRACE(opener);
        // Set again in each round, because a round ends with pad 9 selected.
        app.selected_control = SelectedControl{ControlGroup::Pad, 0};
        app.selected_preset = 0;
        frames();
        // The positions are taken while nothing covers the window, so that the clicks below aim at
        // the places where these items would react.
        const ExposedItem pad9 = shell.item("Pad 9");
        const ExposedItem preset5 = shell.item("Preset 5");
        const ExposedItem read = shell.item("Read from unit");
        open(opener);
        ASSERT_TRUE(app.confirm);
        for (const ExposedItem& behind : {pad9, preset5, read}) {
            shell.gui.click_at(app,
                               ImVec2((behind.x0 + behind.x1) / 2, (behind.y0 + behind.y1) / 2));
            frames();
        }
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        io.KeysDown[KEY_R] = true;
        // One frame with the keys down makes one press of Ctrl+R. Both are released afterwards, so
        // the next round begins with a fresh press and its clicks come without Ctrl.
        frames(1);
        io.KeysDown[KEY_R] = false;
        io.KeyCtrl = false;
        frames();
        EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 0}));
        EXPECT_EQ(app.selected_preset, 0u);
        EXPECT_FALSE(app.busy) << "no read started behind the question";
        EXPECT_TRUE(shell.sent().empty());
        EXPECT_TRUE(app.confirm) << "the question stays open";
        ASSERT_TRUE(shell.gui.click(app, "Cancel"));
        frames();
        EXPECT_FALSE(app.confirm);
        // The same pad reacts once the question is gone, which shows that the dialog was what held
        // the earlier click back. Pad 9 is index 8.
        ASSERT_TRUE(shell.gui.click(app, "Pad 9"));
        frames();
        EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 8}))
            << "once it is answered, the window reacts again";
    }
}

} // namespace
} // namespace padloom
