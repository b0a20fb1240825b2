// Undo and redo on the application state, without a window: each kind of
// change is one step that gives back the bank, the marks and the selection.
#include "editor/actions.h"
#include "editor/file_questions.h"
#include "editor/library_actions.h"
#include "editor/library_state.h"
#include "editor/worker_events.h"
#include "library/bank_files.h"
#include "protocol/drumkit.h"
#include "shell_fixture.h"
#include "ui/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace padloom {
namespace {

// What the unit holds at the start of every case: pads on notes 36.. in every preset.
PresetBank unit_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank) apply_chromatic(preset, 36);
    return bank;
}

constexpr unsigned NO_ITEM = 0;

class Undo : public ::testing::Test {
  public: // the case table drives it
    ShellHarness shell;
    EditorApp& app = shell.app;
    ScratchDir scratch{"padloom-undo-"};

    // Read from the unit, then one edit: pad 5's note of preset 3 from 36 + 4 to 45.
    void SetUp() override {
        read_arrives(app, unit_bank());
        app.selected_preset = 2;
        app.selected_control = SelectedControl{ControlGroup::Pad, 4};
        in_frame([](EditorApp& a) {
            a.bank[2].controls[note_slot(4)].number = 45;
            a.unwritten[2] = true;
        });
    }

    // A change made by the panels during one frame; `active` is the toolkit's
    // active item at its end (a drag or a typed value in progress).
    void in_frame(const std::function<void(EditorApp&)>& change, unsigned active = NO_ITEM) {
        begin_frame_edits(app);
        change(app);
        end_frame_edits(app, active);
    }

    std::filesystem::path file_with(const PresetBank& bank, const char* name) {
        return scratch.syx_file(bank, name);
    }
    std::filesystem::path json_with(const PresetBank& bank, const char* name) {
        const std::filesystem::path path = scratch.path / name;
        EXPECT_TRUE(write_bank_file(path, NamedBank{bank, {}}, NoteNaming::C3Is60));
        return path;
    }

    // Whole frames of the window, as the main loop runs them, until `done`.
    bool frames_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            shell.checked_frame();
        }
        return true;
    }
    // Whether the file dialogs of a case answer frames later, as the desktop's
    // do, or at once; a case that asks no file runs while the Save dialog is open.
    bool chooser_later = false;
    void load(const std::filesystem::path& path) {
        if (chooser_later) return load_answered_later(path);
        shell.chooser->answers.push_back(path);
        in_frame([](EditorApp& a) { ask_load_presets(a); });
    }
    // Load… clicked in one frame; the desktop's dialog answers `path` a few
    // frames later, as a person takes their time.
    void load_answered_later(const std::filesystem::path& path) {
        shell.chooser->hold = true;
        shell.chooser->answers.push_back(path);
        in_frame([](EditorApp& a) { ask_load_presets(a); });
        for (int frame = 0; frame < 3; ++frame) shell.checked_frame();
        ASSERT_TRUE(app.file_question) << "the dialog is still open";
        shell.chooser->answer();
        for (int frame = 0; frame < 3; ++frame) shell.checked_frame();
    }

    // What `keep` keeps, in a library of this test's own, once its listing shows
    // an entry named `name`.
    LibraryEntry kept(LibraryAction keep, const std::string& name) {
        if (!app.library.ends.requests.is_open()) {
            start_library(app, scratch.path / "library.sqlite3");
            EXPECT_TRUE(frames_until([&] { return app.library.health == LibraryHealth::Open; }));
            refresh_library_listing(app);
        }
        send_library(app, std::move(keep));
        const LibraryEntry* found = nullptr;
        EXPECT_TRUE(frames_until([&] {
            for (const LibraryEntry& entry : app.library.listing)
                if (entry.name == name) found = &entry;
            return found != nullptr;
        }));
        return found ? *found : LibraryEntry{};
    }
    // A row's label that only the row knows (a history entry's date).
    std::string label_of_row;
};

// The unit's bank with presets 3 and 10 changed: a file that differs from the unit there only.
PresetBank bank_differing_in_3_and_10() {
    PresetBank bank = unit_bank();
    bank[2].transpose = 5;
    bank[9].channel = 3;
    return bank;
}

struct UndoCase {
    const char* name;
    std::function<void(Undo&)> change;
    const char* label; // empty: the row sets label_of_row
    // The change replaced what the unit is known to hold, so after the undo
    // every preset shows as not on the unit.
    bool unit_replaced = false;
    bool asks_for_a_file = false;
};

void expect_state(const EditorApp& app, const EditorSnapshot& expected, const char* when) {
    EXPECT_EQ(app.bank, expected.bank) << when;
    EXPECT_EQ(app.unwritten, expected.unwritten) << when;
    EXPECT_EQ(app.bank_loaded, expected.bank_loaded) << when;
    EXPECT_EQ(app.selected_preset, expected.selected_preset) << when;
    EXPECT_EQ(app.selected_control, expected.selected_control) << when;
}

PresetBank other_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank) apply_chromatic(preset, 60);
    return bank;
}

const UndoCase UNDO_CASES[] = {
    {"FieldEdit",
     [](Undo& t) { t.in_frame([](EditorApp& a) { a.bank[2].controls[knob_slot(2)].high = 100; }); },
     "Knob C3 max 127 \u2192 100"},
    {"Choice",
     [](Undo& t) {
         t.in_frame([](EditorApp& a) { a.bank[2].controls[note_slot(0)].kind = KIND_NOTE_TOGGLE; });
     },
     "Pad 1 mode Note \u2192 Note toggle"},
    {"QuickEditChromatic",
     [](Undo& t) {
         t.in_frame([](EditorApp& a) {
             name_next_step(a, "Pads chromatic from 50");
             apply_chromatic(a.bank[2], 50);
             a.unwritten[2] = true;
         });
     },
     "Pads chromatic from 50"},
    {"QuickEditCopyMovesTheSelection",
     [](Undo& t) {
         t.in_frame([](EditorApp& a) {
             name_next_step(a, "Copy to preset 9");
             copy_preset(a.bank, 2, 8);
             a.unwritten[8] = true;
             a.selected_preset = 8;
         });
     },
     "Copy to preset 9"},
    {"LoadFile",
     [](Undo& t) {
         t.load(t.file_with(other_bank(), "bank.syx"));
         ASSERT_EQ(t.app.bank, other_bank());
     },
     "Load bank.syx", false, true},
    // After the read, only presets 3 and 10 of the file differ from the unit.
    {"LoadFileLikeTheUnitButTwoPresets",
     [](Undo& t) {
         t.load(t.file_with(bank_differing_in_3_and_10(), "later.syx"));
         ASSERT_EQ(t.app.bank, bank_differing_in_3_and_10());
     },
     "Load later.syx", false, true},
    {"LoadJson",
     [](Undo& t) {
         t.load(t.json_with(bank_differing_in_3_and_10(), "later.json"));
         ASSERT_EQ(t.app.bank, bank_differing_in_3_and_10());
     },
     "Load later.json", false, true},
    {"ReadFromUnit",
     [](Undo& t) {
         read_arrives(t.app, other_bank());
         ASSERT_EQ(t.app.bank, other_bank());
     },
     "Read from unit", true},
    {"DrumkitPresets",
     [](Undo& t) {
         t.app.connected_port = "Trigger Finger";
         t.app.confirm = Confirmation::DrumkitPresets;
         t.in_frame([](EditorApp& a) { confirm_question(a); });
         ASSERT_EQ(t.app.bank[0], drumkit_preset(DRUMKIT_BASE_NOTES[0]));
         t.shell.sent(); // the write of the kits
     },
     "Drumkit presets"},
    {"CopyToPreset",
     [](Undo& t) {
         t.app.copy_target = 11;
         t.in_frame([](EditorApp& a) { copy_to_target(a); });
         ASSERT_EQ(t.app.bank[11], t.app.bank[2]);
     },
     "Copy to preset 12"},
    // The library answers frames after it was asked.
    {"OpenFromLibrary",
     [](Undo& t) {
         const LibraryEntry entry =
             t.kept(library_request::KeepBank{NamedBank{other_bank(), {}}, "Other", {}}, "Other");
         t.in_frame([&](EditorApp& a) { open_entry(a, entry); });
         ASSERT_TRUE(t.frames_until([&] { return t.app.bank == other_bank(); }));
     },
     "Open \"Other\" from the library"},
    {"RestoreFromLibrary",
     [](Undo& t) {
         const LibraryEntry entry = t.kept(library_request::AddHistory{NamedBank{other_bank(), {}},
                                                                       "Before writing preset 3",
                                                                       {}},
                                           "Before writing preset 3");
         t.in_frame([&](EditorApp& a) { restore_history(a, entry); });
         ASSERT_TRUE(t.frames_until([&] { return t.app.bank == other_bank(); }));
         t.label_of_row = "Restore \"" + entry_title(entry) + "\"";
     },
     ""},
    {"PutIntoSlot",
     [](Undo& t) {
         const LibraryEntry entry = t.kept(
             library_request::KeepPreset{drumkit_preset(70), "Bells", std::nullopt}, "Bells");
         t.in_frame([&](EditorApp& a) { put_entry_into_slot(a, entry.id, 4); });
         ASSERT_TRUE(t.frames_until([&] { return t.app.bank[4] == drumkit_preset(70); }));
     },
     "Put \"Bells\" into preset 5"},
};

class EachChange : public Undo, public ::testing::WithParamInterface<std::tuple<UndoCase, bool>> {};

TEST_P(EachChange, IsOneStepThatUndoAndRedoTakeBackAndForth) {
    const UndoCase& row = std::get<0>(GetParam());
    chooser_later = std::get<1>(GetParam());
    const bool save_dialog_open = chooser_later && !row.asks_for_a_file;
    if (save_dialog_open) { // answered once the change is made
        shell.chooser->hold = true;
        shell.chooser->answers.push_back(scratch.path / "saved.syx");
        in_frame([](EditorApp& a) { ask_save_bank(a); });
    }
    const EditorSnapshot before = snapshot(app);
    const std::size_t steps = app.history.undo.size();
    row.change(*this);
    if (save_dialog_open) {
        ASSERT_TRUE(app.file_question) << "the Save dialog stayed open meanwhile";
        shell.chooser->answer();
        for (int frame = 0; frame < 3; ++frame) shell.checked_frame();
        ASSERT_TRUE(std::filesystem::exists(scratch.path / "saved.syx"));
    }
    const std::string label = *row.label ? row.label : label_of_row;
    const EditorSnapshot after = snapshot(app);
    ASSERT_EQ(app.history.undo.size(), steps + 1);
    EXPECT_EQ(undo_label(app), label);
    EXPECT_TRUE(redo_label(app).empty());

    ASSERT_TRUE(undo(app));
    EditorSnapshot expected = before;
    if (row.unit_replaced) expected.unwritten.fill(true);
    expect_state(app, expected, "after undo");
    EXPECT_EQ(app.slot_names, before.slot_names) << "after undo";
    EXPECT_EQ(redo_label(app), label);
    ASSERT_TRUE(redo(app));
    expect_state(app, after, "after redo");
    EXPECT_TRUE(shell.sent().empty()) << "undo and redo never talk to the unit";
}

INSTANTIATE_TEST_SUITE_P(Undo, EachChange,
                         ::testing::Combine(::testing::ValuesIn(UNDO_CASES), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_ChooserAnswersFramesLater"
                                                             : "_ChooserAnswersAtOnce");
                         });

TEST_F(Undo, TheEditBeforeEachCaseIsAStepOfItsOwn) {
    EXPECT_EQ(undo_label(app), "Pad 5 note 40 \u2192 45");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank, unit_bank());
    EXPECT_FALSE(app.unwritten[2]);
    EXPECT_EQ(undo_label(app), "Read from unit");
}

// A value typed and taken as the pointer leaves for Load…, whose dialog
// answers at once: two steps, so undoing the load keeps the value.
TEST_F(Undo, AnEditInTheFrameOfALoadIsAStepOfItsOwn) {
    shell.chooser->answers.push_back(file_with(other_bank(), "bank.syx"));
    in_frame([](EditorApp& a) {
        a.bank[2].transpose = 4;
        a.unwritten[2] = true;
        ask_load_presets(a);
    });
    EXPECT_EQ(undo_label(app), "Load bank.syx");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].transpose, 4);
    EXPECT_EQ(undo_label(app), "Transpose 0 \u2192 4");
    in_frame([](EditorApp&) {}); // the frame that shows what came back
    EXPECT_EQ(undo_label(app), "Transpose 0 \u2192 4") << "no step for the frame after";
}

TEST_F(Undo, ADragIsOneStepHoweverManyFramesItLasts) {
    constexpr unsigned DRAG = 77;
    for (int v = 1; v <= 5; ++v)
        in_frame([&](EditorApp& a) { a.bank[2].transpose = static_cast<std::int8_t>(v); }, DRAG);
    in_frame([](EditorApp&) {}, DRAG);    // still held, no further change
    in_frame([](EditorApp&) {}, NO_ITEM); // released
    EXPECT_EQ(undo_label(app), "Transpose 0 \u2192 5");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].transpose, 0);
    EXPECT_EQ(undo_label(app), "Pad 5 note 40 \u2192 45");

    // A second drag of the same field after letting go is a step of its own.
    ASSERT_TRUE(redo(app));
    in_frame([](EditorApp&) {}); // the frame that shows what came back
    in_frame([](EditorApp& a) { a.bank[2].transpose = 7; }, DRAG);
    EXPECT_EQ(undo_label(app), "Transpose 5 \u2192 7");
}

// Letting go ends a drag, with no undo or redo between: the next drag of the
// same field is a step of its own.
TEST_F(Undo, LettingGoEndsADrag) {
    constexpr unsigned DRAG = 77;
    in_frame([](EditorApp& a) { a.bank[2].transpose = 3; }, DRAG);
    in_frame([](EditorApp&) {}, NO_ITEM); // released
    in_frame([](EditorApp& a) { a.bank[2].transpose = 5; }, DRAG);
    EXPECT_EQ(undo_label(app), "Transpose 3 \u2192 5");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].transpose, 3);
}

TEST_F(Undo, ANewChangeAfterAnUndoDropsTheRedoSteps) {
    ASSERT_TRUE(undo(app));
    ASSERT_FALSE(redo_label(app).empty());
    in_frame([](EditorApp&) {}); // the frame that shows what came back
    in_frame([](EditorApp& a) { a.bank[0].pressure = 2; });
    EXPECT_TRUE(redo_label(app).empty());
    EXPECT_FALSE(redo(app));
}

TEST_F(Undo, SelectingAloneIsNoStep) {
    const std::size_t steps = app.history.undo.size();
    in_frame([](EditorApp& a) {
        a.selected_preset = 7;
        a.selected_control = SelectedControl{ControlGroup::Knob, 1};
    });
    EXPECT_EQ(app.history.undo.size(), steps);
}

TEST_F(Undo, HistoryKeepsTheNewestStepsUpToItsLimit) {
    for (std::size_t i = 0; i < UNDO_LIMIT + 20; ++i)
        in_frame([&](EditorApp& a) { a.bank[5].controls[knob_slot(0)].low = (i % 2) ? 1 : 2; });
    EXPECT_EQ(app.history.undo.size(), UNDO_LIMIT);
    std::size_t undone = 0;
    while (undo(app)) ++undone;
    EXPECT_EQ(undone, UNDO_LIMIT);
    EXPECT_EQ(app.bank[5].controls[knob_slot(0)].low, 1) << "the oldest steps were dropped";
}

TEST_F(Undo, ReadThenUndoBringsTheEditBackWithItsMark) {
    read_arrives(app, unit_bank());
    EXPECT_FALSE(app.unwritten[2]);
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].controls[note_slot(4)].number, 45);
    EXPECT_TRUE(app.unwritten[2]);
}

TEST_F(Undo, AReadThatChangesNothingIsNoStep) {
    const EditorSnapshot before = snapshot(app);
    ASSERT_TRUE(undo(app)); // back to what the unit holds
    const std::size_t steps = app.history.undo.size();
    read_arrives(app, unit_bank());
    EXPECT_EQ(app.history.undo.size(), steps);
    EXPECT_EQ(redo_label(app), "Pad 5 note 40 \u2192 45") << "the redo step is kept";
    ASSERT_TRUE(redo(app));
    expect_state(app, before, "after redo");
}

// After a verified write, the marks say whether the unit holds what the window
// shows, whichever step comes back.
TEST_F(Undo, VerifiedWriteIsAStepAndUndoMarksWhatIsNotOnTheUnit) {
    send_write(app, {2});
    PresetBank read_back = app.bank;
    read_back[9].channel = 3; // changed on the unit since the last read
    apply_event(app, event::VerifyResult{read_back, {}});
    EXPECT_EQ(undo_label(app), "Verified write of preset 3");
    EXPECT_FALSE(app.unwritten[2]);

    ASSERT_TRUE(undo(app)); // the window's preset 10 comes back; the unit holds another
    EXPECT_EQ(app.bank[9].channel, 10);
    EXPECT_TRUE(app.unwritten[9]);
    EXPECT_FALSE(app.unwritten[2]) << "the unit holds the edit";

    ASSERT_TRUE(undo(app)); // the edit itself
    EXPECT_EQ(app.bank[2].controls[note_slot(4)].number, 40);
    EXPECT_TRUE(app.unwritten[2]) << "the unit holds 45 now";
}

TEST_F(Undo, VerifiedWriteThatChangesNothingIsNoStep) {
    send_write(app, {2});
    apply_event(app, event::VerifyResult{app.bank, {}});
    EXPECT_FALSE(app.unwritten[2]);
    EXPECT_EQ(undo_label(app), "Pad 5 note 40 \u2192 45");
}

TEST_F(Undo, WithoutAKnownUnitTheStepsOwnMarksComeBack) {
    ShellHarness fresh;
    EditorApp& a = fresh.app;
    fresh.chooser->answers.push_back(file_with(other_bank(), "first.syx"));
    begin_frame_edits(a);
    ask_load_presets(a);
    end_frame_edits(a, NO_ITEM);
    begin_frame_edits(a);
    a.bank[0].pressure = 3;
    end_frame_edits(a, NO_ITEM);
    ASSERT_TRUE(undo(a));
    for (bool mark : a.unwritten) EXPECT_TRUE(mark);
    ASSERT_TRUE(undo(a));
    EXPECT_FALSE(a.bank_loaded);
    for (bool mark : a.unwritten) EXPECT_FALSE(mark);
}

// Fields never change what an undo gave back, so the frame right after it
// records an edit as any other does: a quick hand's Ctrl+Z and drag are two steps.
TEST_F(Undo, AnEditRightAfterAnUndoIsAStepOfItsOwn) {
    in_frame([](EditorApp& a) { a.bank[2].velocity_curve = 0; }); // as if read so
    ASSERT_TRUE(undo(app));
    ASSERT_TRUE(redo(app));
    const std::size_t steps = app.history.undo.size();
    in_frame([](EditorApp& a) { a.bank[2].velocity_curve = 5; });
    ASSERT_EQ(app.history.undo.size(), steps + 1);
    EXPECT_EQ(undo_label(app), "Vel. curve 0 \u2192 5");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].velocity_curve, 0);
}

} // namespace
} // namespace padloom
