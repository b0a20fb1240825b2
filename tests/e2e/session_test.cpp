// A musician's whole session with the real program: Xvfb, jackd's dummy driver,
// the standalone virtual unit, and padloom driven by pointer and keys. Widgets
// are found through the program's accessibility list.
#include "desktop.h"
#include "process.h"

#include "app/surface_geometry.h"
#include "protocol/drumkit.h"
#include "protocol/labels.h"
#include "protocol/preset.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace padloom::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Distinct, recognisable presets for the unit's memory.
PresetBank known_bank() {
    PresetBank bank = default_bank();
    for (std::size_t p = 0; p < PRESET_COUNT; ++p) {
        Preset& preset = bank[p];
        preset.channel = static_cast<std::uint8_t>(p + 1);
        for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
            ControlRecord& note = preset.controls[note_slot(pad)];
            note.kind = KIND_NOTE;
            note.number = static_cast<std::uint8_t>(20 + 4 * p + pad);
        }
        preset.controls[knob_slot(0)].kind = static_cast<std::uint8_t>(10 + p);
    }
    return bank;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

PresetBank read_bank(const std::filesystem::path& path) {
    const std::string text = read_file(path);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return parse_syx(bytes).presets;
}

class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop_ = std::make_unique<Desktop>(dir_.path());
        // A server of its own per session, so sessions run beside other tests; the
        // name is fixed per test, so a server left behind by a crashed run is taken
        // over instead of filling JACK's registry.
        jack_name_ = std::string("padloom-session-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        jack_ = Process::start({"jackd", "-S", "--no-realtime", "-n", jack_name_, "-d", "dummy",
                                "-r", "48000", "-p", "64"},
                               {}, dir_.path() / "jackd.log");
        ASSERT_EQ(run_command({"jack_wait", "-s", jack_name_, "-w", "-t", "15"}, midi_env()), 0)
            << read_file(dir_.path() / "jackd.log");
        write_bytes(dir_.path() / "unit-start.syx", bank_to_syx(known_bank()));
        std::filesystem::create_directories(dir_.path() / "config");
    }

    // A failed session leaves what the user saw and the programs' logs behind.
    void TearDown() override {
        if (!HasFailure() || !desktop_) return;
        const std::filesystem::path kept =
            std::filesystem::current_path() / "session-failures" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(kept);
        desktop_->screenshot(kept / "screen.png");
        for (const char* file : {"layout.txt", "padloom.log", "unit.log", "jackd.log"}) {
            std::error_code ignored;
            std::filesystem::copy_file(dir_.path() / file, kept / file,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        // Where each of the program's threads stood, when gdb is at hand.
        if (app_.running())
            run_command({"sh", "-c",
                         "command -v gdb >/dev/null && gdb -p " + std::to_string(app_.pid()) +
                             " -batch -ex 'thread apply all bt' > '" +
                             (kept / "padloom-threads.txt").string() + "' 2>&1"});
        std::cerr << "session kept in " << kept << "\n";
    }

    std::vector<std::string> midi_env() const {
        return {"JACK_DEFAULT_SERVER=" + jack_name_, "JACK_NO_START_SERVER=1",
                "PADLOOM_MIDI_API=jack"};
    }

    static std::size_t count_ready(const std::string& log) {
        std::size_t count = 0;
        for (std::size_t at = log.find("ready"); at != std::string::npos;
             at = log.find("ready", at + 1))
            ++count;
        return count;
    }

    void start_unit(const std::filesystem::path& memory, std::vector<std::string> faults = {}) {
        const std::filesystem::path log = dir_.path() / "unit.log";
        const std::size_t ready_before = count_ready(read_file(log));
        std::vector<std::string> command{
            VIRTUAL_UNIT_BINARY, "--api", "jack", "--load", memory.string(), "--dump",
            unit_dump().string()};
        command.insert(command.end(), faults.begin(), faults.end());
        unit_ = Process::start(command, midi_env(), log);
        // The unit says when its ports are on the server. (Asking the server with
        // jack_lsp in a loop would add a client per look, which a loaded machine's
        // synchronous server does not take well.)
        ASSERT_TRUE(
            wait_until([&] { return count_ready(read_file(log)) > ready_before; }, seconds(10)))
            << read_file(log);
    }

    void start_app() {
        std::vector<std::string> env = midi_env();
        const std::vector<std::string> display = desktop_->environment();
        env.insert(env.end(), display.begin(), display.end());
        env.push_back("XDG_CONFIG_HOME=" + (dir_.path() / "config").string());
        env.push_back("PADLOOM_ACCESSIBILITY_FILE=" + layout_file().string());
        env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
        std::filesystem::remove(layout_file());
        app_ = Process::start({PADLOOM_BINARY}, env, dir_.path() / "padloom.log");
        ASSERT_TRUE(wait_until([&] { return widget("Connect").has_value(); }, seconds(20)))
            << read_file(dir_.path() / "padloom.log");
    }

    std::filesystem::path layout_file() const { return dir_.path() / "layout.txt"; }
    std::filesystem::path unit_dump() const { return dir_.path() / "unit.syx"; }

    std::vector<Widget> widgets() const { return parse_widgets(read_file(layout_file())); }

    std::optional<Widget> widget(const std::string& name) const {
        for (const Widget& w : widgets())
            if (w.name == name) return w;
        return std::nullopt;
    }

    std::optional<Widget> with_role(const std::string& role) const {
        for (const Widget& w : widgets())
            if (w.role == role) return w;
        return std::nullopt;
    }

    std::string status() const {
        const std::optional<Widget> line = with_role("status");
        return line ? line->name : std::string();
    }

    ::testing::AssertionResult status_becomes(const std::string& text, milliseconds limit) {
        if (wait_until([&] { return status() == text; }, limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "status is \"" << status() << "\", expected \"" << text << "\"";
    }

    ::testing::AssertionResult status_starts(const std::string& prefix, milliseconds limit) {
        if (wait_until([&] { return status().rfind(prefix, 0) == 0; }, limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "status is \"" << status() << "\", expected it to start \"" << prefix << "\"";
    }

    // A widget once it is shown, enabled and has stopped moving (a new window
    // settles its size over its first frames), as a person waits to aim.
    std::optional<Widget> settled(const std::string& name) {
        std::optional<Widget> target;
        int still = 0;
        const bool ready = wait_until(
            [&] {
                const std::optional<Widget> now = widget(name);
                const bool same = now && target && now->x0 == target->x0 && now->y0 == target->y0 &&
                                  now->x1 == target->x1 && now->y1 == target->y1;
                still = same ? still + 1 : 0;
                target = now;
                return target && target->enabled && still >= 4;
            },
            seconds(10));
        return ready ? target : std::nullopt;
    }

    ::testing::AssertionResult click(const std::string& name) {
        const std::optional<Widget> target = settled(name);
        if (!target) return ::testing::AssertionFailure() << "no enabled widget \"" << name << "\"";
        desktop_->click(target->cx(), target->cy());
        return ::testing::AssertionSuccess();
    }

    // Types into a number field as a person does: one click opens typed entry,
    // Return commits; the field then shows `shown`.
    ::testing::AssertionResult enter_text(const std::string& name, const std::string& text,
                                          const std::string& shown) {
        const std::optional<Widget> field = settled(name);
        if (!field) return ::testing::AssertionFailure() << "no field \"" << name << "\"";
        desktop_->click(field->cx(), field->cy());
        desktop_->key("ctrl+a");
        desktop_->type(text);
        desktop_->press("Return");
        if (wait_until([&] { return widget(name) && widget(name)->value == shown; }, seconds(5)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "field \"" << name << "\" shows \""
                                             << (widget(name) ? widget(name)->value : "") << "\"";
    }

    // The header names the preset, once a click on its row has been drawn.
    ::testing::AssertionResult shows_preset(int number) {
        const std::string title = "Preset " + std::to_string(number);
        if (wait_until([&] { return with_role("header") && with_role("header")->name == title; },
                       seconds(5)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the header does not show " << title;
    }

    ::testing::AssertionResult choose(const std::string& combo, const std::string& option) {
        if (auto clicked = click(combo); !clicked) return clicked;
        return click(option);
    }

    // Drives the native file dialog: focus it, type the path, confirm.
    ::testing::AssertionResult use_file_dialog(const std::string& title,
                                               const std::filesystem::path& path) {
        std::optional<unsigned long> window;
        if (!wait_until([&] { return (window = desktop_->find_window(title)).has_value(); },
                        seconds(20)))
            return ::testing::AssertionFailure() << "no dialog \"" << title << "\"";
        desktop_->focus(*window);
        desktop_->key("ctrl+l");
        desktop_->key("ctrl+a");
        desktop_->type(path.string());
        // The location entry may first take Return to accept its completion, as it does
        // for a person typing there; then Return confirms the dialog.
        for (int attempt = 0; attempt < 3; ++attempt) {
            desktop_->key("Return");
            if (wait_until([&] { return !desktop_->find_window(title).has_value(); }, seconds(3)))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "dialog \"" << title << "\" stayed open";
    }

    // Closes the window; with edits that are neither on the unit nor in a file,
    // the program asks first and `answer_quit` clicks "Quit".
    ::testing::AssertionResult close_app(bool answer_quit = false) {
        const std::optional<unsigned long> window = desktop_->find_window("Padloom");
        if (!window) return ::testing::AssertionFailure() << "no Padloom window";
        desktop_->close_window(*window);
        if (answer_quit) {
            if (!wait_until([&] { return widget("Quit without writing?").has_value(); },
                            seconds(10)))
                return ::testing::AssertionFailure() << "no question before closing";
            if (auto clicked = click("Quit"); !clicked) return clicked;
        }
        const std::optional<int> status = app_.wait_exit(seconds(15));
        if (!status) return ::testing::AssertionFailure() << "padloom did not exit";
        if (*status != 0) return ::testing::AssertionFailure() << "padloom exited " << *status;
        return ::testing::AssertionSuccess();
    }

    TempDir dir_;
    std::unique_ptr<Desktop> desktop_;
    std::string jack_name_;
    // Declared after the desktop and server so they stop first.
    Process jack_;
    Process unit_;
    Process app_;
};

TEST_F(Session, MusiciansWholeSession) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    const PresetBank start = known_bank();

    // 1. Connected, with the unit's firmware shown.
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    EXPECT_NE(status().find("Trigger Finger"), std::string::npos) << status();
    ASSERT_TRUE(wait_until([&] { return with_role("firmware").has_value(); }, seconds(10)));
    EXPECT_EQ(with_role("firmware")->name, "firmware 1.0.0.4");

    // 2. Read: the window shows the unit's 16 presets.
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    for (std::size_t p = 0; p < PRESET_COUNT; ++p) {
        const std::string row = "Preset " + std::to_string(p + 1);
        ASSERT_TRUE(widget(row)) << row;
        EXPECT_EQ(widget(row)->value, note_range_label(start[p], true)) << row;
    }
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const std::optional<Widget> shown = widget("Pad " + std::to_string(pad + 1));
        ASSERT_TRUE(shown);
        const std::uint8_t note = start[0].controls[note_slot(pad)].number;
        EXPECT_EQ(shown->value.rfind(note_name(note, true) + " " + std::to_string(note), 0), 0u)
            << shown->value;
    }

    // 3. Edit pad 5 of preset 3 in the inspector and write that preset.
    ASSERT_TRUE(click("Preset 3"));
    ASSERT_TRUE(click("Pad 5"));
    // The note typed by name, under the unit's naming (C3 = 60): D#2 is 51.
    ASSERT_TRUE(enter_text("Pad 5: note/Note", "D#2", "51"));
    ASSERT_TRUE(choose("Pad 5: note/Mode", "Note toggle"));
    PresetBank expected = start;
    expected[2].controls[note_slot(4)].number = 51;
    expected[2].controls[note_slot(4)].kind = KIND_NOTE_TOGGLE;
    ASSERT_TRUE(click("Write preset"));
    ASSERT_TRUE(
        status_becomes("Written and verified: preset 3. Reselect it on the unit.", seconds(20)));
    EXPECT_EQ(read_bank(unit_dump()), expected);

    // 4. Drum-kit presets, confirmed in the dialog, land byte for byte.
    ASSERT_TRUE(click("Drumkit presets\u2026"));
    ASSERT_TRUE(click("Write"));
    ASSERT_TRUE(status_becomes(
        "Written and verified: presets 1\u20136. Reselect the one in use on the unit.",
        seconds(30)));
    const PresetBank unit = read_bank(unit_dump());
    for (std::size_t k = 0; k < DRUMKIT_BASE_NOTES.size(); ++k) {
        const auto number = static_cast<std::uint8_t>(k + 1);
        EXPECT_EQ(encode_preset(unit[k], number),
                  encode_preset(drumkit_preset(DRUMKIT_BASE_NOTES[k]), number))
            << "preset " << k + 1;
        expected[k] = drumkit_preset(DRUMKIT_BASE_NOTES[k]);
    }
    EXPECT_EQ(unit, expected);

    // 5. Save, change a preset, load the saved file: the bank is back.
    const std::filesystem::path saved = dir_.path() / "session.syx";
    ASSERT_TRUE(click("Save .syx\u2026"));
    ASSERT_TRUE(use_file_dialog("Save .syx", saved));
    ASSERT_TRUE(status_becomes("Saved " + saved.string(), seconds(10)));
    EXPECT_EQ(read_bank(saved), expected);
    ASSERT_TRUE(click("Preset 8"));
    ASSERT_TRUE(shows_preset(8)); // a click shows from the next frame on
    const std::string before = widget("Pad 1")->value;
    // Under a pad's three editors the quick edits may lie below the window's
    // edge: the wheel over the right panel brings them up.
    const std::optional<Widget> panel_point = widget("Pad 5: note/Mode");
    ASSERT_TRUE(panel_point);
    for (int turn = 0; turn < 6; ++turn) desktop_->click(panel_point->cx(), panel_point->cy(), 5);
    ASSERT_TRUE(click("Pads chromatic from/Apply"));
    ASSERT_TRUE(wait_until([&] { return widget("Pad 1")->value != before; }, seconds(5)));
    ASSERT_TRUE(click("Load .syx\u2026"));
    ASSERT_TRUE(use_file_dialog("Load .syx", saved));
    ASSERT_TRUE(
        status_becomes("Loaded 160 messages. Write all to send them to the unit.", seconds(10)));
    EXPECT_EQ(widget("Pad 1")->value, before);
    for (std::size_t p = 0; p < PRESET_COUNT; ++p)
        EXPECT_EQ(widget("Preset " + std::to_string(p + 1))->value,
                  note_range_label(expected[p], true));

    // 6. The naming choice survives a restart.
    ASSERT_TRUE(choose("naming", "C4 = 60 (sampler)"));
    ASSERT_TRUE(wait_until([&] { return widget("naming")->value == "C4 = 60"; }, seconds(5)));
    // What the user sees now: the drum kit's bank A with its first pad picked.
    ASSERT_TRUE(click("Preset 1"));
    ASSERT_TRUE(click("Pad 1"));
    ASSERT_TRUE(settled("Pad 1: note/Mode"));
    std::filesystem::create_directories("session-screens");
    desktop_->screenshot(std::filesystem::current_path() / "session-screens" / "session.png");
    ASSERT_TRUE(close_app());
    start_app();
    ASSERT_TRUE(wait_until([&] { return widget("naming") && widget("naming")->value == "C4 = 60"; },
                           seconds(10)));
    ASSERT_TRUE(close_app());
}

TEST_F(Session, UnplugDuringWriteAll) {
    // The unit vanishes from the MIDI services on the first message of preset 4:
    // 160 blocks of the read, 30 of presets 1-3, then one more.
    start_unit(dir_.path() / "unit-start.syx", {"--unplug-after-blocks", "191"});
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));

    // An edit that must survive the failed write.
    ASSERT_TRUE(click("Preset 2"));
    ASSERT_TRUE(shows_preset(2));
    const std::string unedited = widget("Pad 1")->value;
    ASSERT_TRUE(click("Pads chromatic from/Apply"));
    // A click shows from the next frame on.
    ASSERT_TRUE(wait_until([&] { return widget("Pad 1")->value != unedited; }, seconds(5)));
    const std::string edited = widget("Pad 1")->value;

    ASSERT_TRUE(click("Write all\u2026"));
    ASSERT_TRUE(click("Write"));
    ASSERT_TRUE(status_becomes("Write failed on preset 4: no reply from the unit", seconds(20)));
    unit_.stop();
    EXPECT_EQ(read_bank(unit_dump())[2], known_bank()[2]) << "presets 1-3 were written";
    // Still usable, and the edit is kept.
    ASSERT_TRUE(click("Preset 5"));
    ASSERT_TRUE(shows_preset(5));
    ASSERT_TRUE(click("Preset 2"));
    ASSERT_TRUE(shows_preset(2));
    ASSERT_TRUE(wait_until([&] { return widget("Pad 1")->value == edited; }, seconds(5)));
    EXPECT_TRUE(widget("not written")) << "preset 2 lost its mark";

    // The unit comes back; Connect finds it again.
    start_unit(unit_dump());
    ASSERT_TRUE(click("Connect"));
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(close_app(true)) << "preset 2's edit is on neither the unit nor a file";
}

TEST_F(Session, UndoRedoAndSelectByTouch) {
    // The unit plays note 36 on channel 1 before each of its answers.
    start_unit(dir_.path() / "unit-start.syx", {"--chatter"});
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    const auto keys = [&](const char* combination) {
        desktop_->focus(*window);
        desktop_->press(combination);
    };
    const auto note_shows = [&](const std::string& field, int note) {
        return wait_until(
            [&] { return widget(field) && widget(field)->value == std::to_string(note); },
            seconds(5));
    };
    const auto marked = [&] { return widget("not written").has_value(); };

    // Edit, take it back, do it again.
    const int original = known_bank()[2].controls[note_slot(4)].number;
    ASSERT_TRUE(click("Preset 3"));
    ASSERT_TRUE(click("Pad 5"));
    ASSERT_TRUE(enter_text("Pad 5: note/Note", "77", "77"));
    ASSERT_TRUE(click("Pad 5")); // leaves the field: its own undo no longer has the keys
    EXPECT_TRUE(marked());
    keys("ctrl+z");
    ASSERT_TRUE(note_shows("Pad 5: note/Note", original));
    EXPECT_TRUE(wait_until([&] { return !marked(); }, seconds(5)));
    keys("ctrl+shift+z");
    ASSERT_TRUE(note_shows("Pad 5: note/Note", 77));
    EXPECT_TRUE(wait_until(marked, seconds(5)));

    // A read replaces the edit; undo brings it back, with its mark.
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(note_shows("Pad 5: note/Note", original));
    EXPECT_FALSE(marked());
    keys("ctrl+z");
    ASSERT_TRUE(note_shows("Pad 5: note/Note", 77));
    EXPECT_TRUE(wait_until(marked, seconds(5)));
    EXPECT_TRUE(widget("Pad 5 differs from the unit")) << "the pad carries its corner mark";

    // Select by touch: pad 16 of preset 1 (channel 1) plays the unit's note 36.
    ASSERT_TRUE(click("Preset 1"));
    ASSERT_TRUE(click("Pad 16"));
    ASSERT_TRUE(enter_text("Pad 16: note/Note", "36", "36"));
    ASSERT_TRUE(click("Pad 1"));
    ASSERT_TRUE(wait_until([&] { return widget("Pad 16")->value.starts_with("C1"); }, seconds(5)));
    ASSERT_TRUE(settled("Pad 1: note/Mode"));
    ASSERT_TRUE(click("Select by touch"));
    ASSERT_TRUE(click("Connect")); // the unit answers, playing its note first
    EXPECT_TRUE(wait_until([&] { return widget("Pad 16: note/Mode").has_value(); }, seconds(10)))
        << "the struck pad is selected";

    ASSERT_TRUE(close_app(true));
}

} // namespace
} // namespace padloom::e2e
