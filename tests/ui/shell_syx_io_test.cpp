// Saving and loading bank files while the window draws its frames: the file
// dialog answered by the test, in the frame it was opened or frames later.
#include "../editor/syx_io_fixture.h"
#include "editor/file_questions.h"
#include "editor/undo_history.h"
#include "protocol/sysex.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace padloom {
namespace {

using SyxIoTest = SyxIoFixture<ShellHarness>;

// While the user takes their time in the dialog, the window goes on drawing and
// taking the worker's events (a unit that plays fills no memory meanwhile); the
// file is loaded in the frame after the answer. A second Load asks nothing.
TEST_F(SyxIoTest, TheWindowGoesOnWhileTheDialogIsOpen) {
    const fs::path path = dir / "kit.syx";
    write(path, bank_to_syx(sample_bank()));
    harness.chooser->hold = true;
    answer(path);
    harness.checked_frame();
    ask_load_presets(app);
    ASSERT_TRUE(app.file_question);
    ask_load_presets(app);
    ask_save_bank(app);
    EXPECT_EQ(harness.chooser->open_calls, 1) << "one dialog at a time";
    EXPECT_TRUE(harness.chooser->save_suggestions.empty());

    for (int frame = 0; frame < 50; ++frame) {
        for (int note = 0; note < 200; ++note)
            harness.events.send(event::NoteOn{static_cast<std::uint8_t>(36 + note % 16), 10});
        harness.events.send(event::Status{"Frame " + std::to_string(frame)});
        harness.checked_frame();
        EXPECT_EQ(app.status_text, "Frame " + std::to_string(frame)) << "events are taken";
        EXPECT_TRUE(harness.events.is_open());
    }
    EXPECT_FALSE(app.bank_loaded) << "nothing loaded before the answer";

    harness.chooser->answer();
    harness.checked_frame();
    EXPECT_FALSE(app.file_question);
    EXPECT_TRUE(app.bank_loaded);
    EXPECT_EQ(app.bank[2].transpose, -12);
    EXPECT_EQ(app.status_text, "Loaded 160 messages. Write all to send them to the unit.");
}

// A file of fewer presets replaces only those: one preset (as the library
// exports it, numbered 1) goes into the selected slot, several into their own.
// Each load is one undo step named for what it replaced, whether the dialog
// answers in the frame it was opened or frames later.
TEST_F(SyxIoTest, AFileOfFewerPresetsReplacesOnlyThose) {
    Bytes lone;
    append_preset(lone, sample_bank()[2], 1);
    Bytes two;
    append_preset(two, sample_bank()[0], 3);
    append_preset(two, sample_bank()[15], 10);
    // A bank whose preset 16 has one message twice and its settings missing.
    Bytes spoiled = bank_to_syx(sample_bank());
    spoiled.resize(spoiled.size() - 21); // its settings, the last message
    const auto preset_16 = spoiled.begin() + 15 * 452;
    const Bytes first_message(preset_16, preset_16 + 39);
    spoiled.insert(spoiled.end(), first_message.begin(), first_message.end());
    struct Case {
        const char* name;
        Bytes content;
        std::vector<std::size_t> replaced;
        std::vector<Preset> presets;
        std::string status;
        std::string undo;
    };
    const std::vector<std::size_t> first_15{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const PresetBank sample = sample_bank();
    const std::vector<Preset> bank_15(sample.begin(), sample.begin() + 15);
    const Case cases[] = {
        {"one preset",
         lone,
         {6},
         {sample_bank()[2]},
         "Loaded p.syx into preset 7. Write preset to send it to the unit.",
         "Load p.syx into preset 7"},
        {"presets 3 and 10",
         two,
         {2, 9},
         {sample_bank()[0], sample_bank()[15]},
         "Loaded presets 3, 10 of p.syx. Write them to send them to the unit.",
         "Load presets 3, 10 of p.syx"},
        {"a bank with preset 16 in part", spoiled, first_15, bank_15,
         "Loaded presets 1\u201315 of p.syx. Preset 16 is left out: the file holds 9 of its "
         "10 messages, 1 of them more than once. Write them to send them to the unit.",
         "Load presets 1\u201315 of p.syx"},
    };
    for (const bool later : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (later ? ", answered frames later" : ""));
            PresetBank before = default_bank();
            for (std::size_t i = 0; i < PRESET_COUNT; ++i) before[i].transpose = 20;
            app.bank = before;
            app.bank_loaded = true;
            app.unwritten = {};
            app.unwritten[12] = true;
            app.selected_preset = 6;
            app.history = {};
            harness.checked_frame();
            write(dir / "p.syx", c.content);
            harness.chooser->hold = later;
            answer(dir / "p.syx");
            ask_load_presets(app);
            harness.checked_frame();
            if (later) {
                harness.checked_frame();
                harness.chooser->answer();
                harness.checked_frame();
            }
            harness.checked_frame();
            EXPECT_EQ(app.status_text, c.status);
            for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
                const auto at = std::find(c.replaced.begin(), c.replaced.end(), i);
                if (at == c.replaced.end()) {
                    EXPECT_EQ(app.bank[i], before[i]) << "preset " << i + 1 << " changed";
                    EXPECT_EQ(app.unwritten[i], i == 12) << "preset " << i + 1;
                } else {
                    EXPECT_EQ(app.bank[i],
                              c.presets[static_cast<std::size_t>(at - c.replaced.begin())])
                        << "preset " << i + 1;
                    EXPECT_TRUE(app.unwritten[i]) << "preset " << i + 1;
                }
            }
            EXPECT_EQ(app.history.undo.size(), 1u) << "one step";
            EXPECT_EQ(undo_label(app), c.undo);
            ASSERT_TRUE(undo(app));
            harness.checked_frame();
            EXPECT_EQ(app.bank, before) << "undo gives the bank back";
        }
    }
}

} // namespace
} // namespace padloom
