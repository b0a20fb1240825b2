// Saving and loading bank files with the file dialog answered by the test:
// the fixture of the editor's tests and of the window's, on either harness.
#pragma once

#include "editor_fixture.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

template <class Harness> class SyxIoFixture : public ::testing::Test {
  protected:
    void write(const fs::path& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    Bytes read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void answer(const fs::path& path) { harness.chooser->answers.push_back(path); }

    // A bank the user might have: a few fields changed in a few presets.
    static PresetBank sample_bank() {
        PresetBank bank = default_bank();
        bank[0].controls[note_slot(0)] = ControlRecord{GLOBAL_CHANNEL, KIND_NOTE, 127, 0, 36};
        bank[2].transpose = -12;
        bank[15].controls[knob_slot(7)] = ControlRecord{3, 74, 100, 20, 0};
        return bank;
    }

    // Marks that tell whether the state changed.
    void mark_state() {
        app.bank[4].transpose = 9;
        app.unwritten = {};
        app.unwritten[4] = true;
        app.bank_loaded = false;
    }
    void expect_state_unchanged() {
        EXPECT_EQ(app.bank[4].transpose, 9);
        EXPECT_TRUE(app.unwritten[4]);
        EXPECT_FALSE(app.unwritten[0]);
        EXPECT_FALSE(app.bank_loaded);
    }

    ScratchDir scratch{"padloom-syx-"};
    const fs::path& dir = scratch.path;
    Harness harness;
    EditorApp& app = harness.app;
};

} // namespace
} // namespace padloom
