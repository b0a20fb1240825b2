// The unit's copy and the "not written" marks, on either harness: a unit read
// at the start, edits made as the panels make them in a frame.
#pragma once

#include "editor/actions.h"
#include "editor/quit_guard.h"
#include "editor/undo_history.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace padloom {
namespace {

// Pads on notes 36.. in every preset, so each preset has something to change.
PresetBank unit_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank)
        for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
            preset.controls[note_slot(pad)].number = static_cast<std::uint8_t>(36 + pad);
    return bank;
}

constexpr unsigned NO_ITEM = 0;
const std::vector<std::size_t> ALL = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

template <class Harness> class UnitTruthFixture : public ::testing::Test {
  protected:
    Harness harness;
    EditorApp& app = harness.app;
    ScratchDir scratch{"padloom-truth-"};

    void SetUp() override { read_arrives(app, unit_bank()); }

    // A change made by the panels during one frame, as the inspector makes it.
    void edit(const std::function<void(EditorApp&)>& change, unsigned active = NO_ITEM) {
        begin_frame_edits(app);
        change(app);
        end_frame_edits(app, active);
    }
    void set_pad_note(std::size_t preset, std::size_t pad, std::uint8_t note) {
        edit([&](EditorApp& a) {
            a.bank[preset].controls[note_slot(pad)].number = note;
            a.unwritten[preset] = true;
        });
    }
    void write(const std::vector<std::size_t>& indices) {
        ASSERT_TRUE(send_write(app, indices));
        harness.sent();
    }
    std::vector<std::size_t> marked() const {
        std::vector<std::size_t> marks;
        for (std::size_t i = 0; i < PRESET_COUNT; ++i)
            if (app.unwritten[i]) marks.push_back(i);
        return marks;
    }
    // The question closing the window would ask, answered "Cancel".
    bool closing_asks() {
        const bool quits = should_quit(app, true);
        const bool asked = app.quit_asked;
        app.quit_asked = false;
        return !quits && asked;
    }
    std::filesystem::path file_with(const PresetBank& bank, const char* name) {
        return scratch.syx_file(bank, name);
    }
};

} // namespace
} // namespace padloom
