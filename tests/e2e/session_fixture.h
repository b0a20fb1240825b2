// A musician's session with the real program: Xvfb, a JACK server of its own
// (jackd's dummy driver), the standalone virtual unit, and padloom driven by
// pointer and keys. Widgets are found through the program's accessibility list.
#pragma once

#include "desktop.h"
#include "jack_server.h"
#include "process.h"

#include "protocol/preset.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace padloom::e2e {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Distinct, recognisable presets for the unit's memory.
inline PresetBank known_bank() {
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

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline PresetBank read_bank(const std::filesystem::path& path) {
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
        jack_name_ = server_name(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::optional<Process> jackd =
            test_support::start_jack_server(jack_name_, dir_.path() / "jackd.log");
        ASSERT_TRUE(jackd) << read_file(dir_.path() / "jackd.log");
        jack_ = std::move(*jackd);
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
        // Where each thread of the program and of the unit stood, when gdb is at hand,
        // and the JACK wake-up segments each has mapped (one the server has since
        // removed shows as deleted).
        for (auto [process, name] : {std::pair{&app_, "padloom"}, std::pair{&unit_, "unit"}}) {
            if (!process->running()) continue;
            const std::string pid = std::to_string(process->pid());
            const std::string kept_as = (kept / name).string();
            run_command({"sh", "-c",
                         "grep jack_sem /proc/" + pid + "/maps > '" + kept_as +
                             "-jack-segments.txt' 2>&1; command -v gdb >/dev/null && gdb -p " +
                             pid + " -batch -ex 'thread apply all bt' > '" + kept_as +
                             "-threads.txt' 2>&1"});
        }
        run_command({"sh", "-c",
                     "ls -li /dev/shm | grep 'jack_sem.*" + jack_name_ + "' > '" +
                         (kept / "jack-segments.txt").string() + "' 2>&1"});
        // The server's clients, ports and connections then (a client left on the
        // server by a program that is gone shows here); bounded, as a stalled
        // synchronous server answers a new client late.
        run_command({"sh", "-c",
                     "timeout 20 jack_lsp -c > '" + (kept / "jack-ports.txt").string() + "' 2>&1"},
                    midi_env());
        std::cerr << "session kept in " << kept << "\n";
    }

    // A JACK server's name becomes a file name: a row of a table of sessions
    // ("Test/Row") gives letters and digits only, kept short.
    static std::string server_name(const std::string& test) {
        std::string name = "padloom-session-";
        for (char c : test) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        if (name.size() > 56)
            name =
                name.substr(0, 40) + "-" + std::to_string(std::hash<std::string>{}(test) % 1000000);
        return name;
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
        env.push_back("XDG_DATA_HOME=" + (dir_.path() / "data").string());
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

    // A widget once it is listed, enabled and has stopped moving (a new window
    // settles its size over its first frames), as a person waits to aim; to be
    // aimed at, it must also be in view (not scrolled out of its panel).
    // Still means unchanged over several looks and for a moment: on a loaded
    // machine frames come slower than the looks, and a panel scrolled by the
    // wheel moves one frame at a time.
    std::optional<Widget> settled(const std::string& name, bool in_view = false) {
        std::optional<Widget> target;
        int still = 0;
        auto still_since = std::chrono::steady_clock::now();
        const bool ready = wait_until(
            [&] {
                const std::optional<Widget> now = widget(name);
                const bool same = now && target && now->x0 == target->x0 && now->y0 == target->y0 &&
                                  now->x1 == target->x1 && now->y1 == target->y1;
                still = same ? still + 1 : 0;
                if (!same) still_since = std::chrono::steady_clock::now();
                target = now;
                return target && target->enabled && (!in_view || target->visible) && still >= 4 &&
                       std::chrono::steady_clock::now() - still_since >= milliseconds(300);
            },
            seconds(10));
        return ready ? target : std::nullopt;
    }

    ::testing::AssertionResult click(const std::string& name) {
        const std::optional<Widget> target = settled(name, true);
        if (!target)
            return ::testing::AssertionFailure() << "no enabled widget in view \"" << name << "\"";
        desktop_->click(target->cx(), target->cy());
        return ::testing::AssertionSuccess();
    }

    // Types into a number field as a person does: one click opens typed entry,
    // Return commits; the field then shows `shown`.
    ::testing::AssertionResult enter_text(const std::string& name, const std::string& text,
                                          const std::string& shown) {
        const std::optional<Widget> field = settled(name, true);
        if (!field) return ::testing::AssertionFailure() << "no field in view \"" << name << "\"";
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
        // A dialog that has just appeared may take its first keys before its
        // location entry is ready (they then start a search instead): the whole
        // entry is typed again until the dialog takes it. The location entry may
        // also first take Return to accept its completion, as it does for a
        // person typing there; then Return confirms the dialog.
        for (int attempt = 0; attempt < 3; ++attempt) {
            desktop_->focus(*window);
            desktop_->key("ctrl+l");
            desktop_->key("ctrl+a");
            desktop_->type(path.string());
            for (int enter = 0; enter < 2; ++enter) {
                desktop_->key("Return");
                if (wait_until([&] { return !desktop_->find_window(title).has_value(); },
                               seconds(3)))
                    return ::testing::AssertionSuccess();
            }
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

} // namespace padloom::e2e
