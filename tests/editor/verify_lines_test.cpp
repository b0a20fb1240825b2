// A verification that fails says which field differs and both values: the
// worker's verdict and the lines that explain it follow one rule.
#include "editor/difference_text.h"
#include "midi/worker_inside.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace padloom {
namespace {

// Alters one byte of a read-back preset at a time and checks that verify_difference_lines agrees
// with presets_differ: no line where the verdict sees no difference, one line with both values
// where it does. The member pointers here let byte_of reach a control's fields by index, so two
// plain loops cover controls and settings alike.
constexpr std::array<std::uint8_t ControlRecord::*, 5> RECORD_BYTES{
    &ControlRecord::channel, &ControlRecord::kind, &ControlRecord::high, &ControlRecord::low,
    &ControlRecord::number};

// Every byte of a preset, the settings as one record of five.
std::uint8_t& byte_of(Preset& preset, std::size_t slot, std::size_t index) {
    // Slot CONTROL_COUNT, one past the last control, stands for the settings, which is why the
    // caller loops with <=. The index must stay below 5, as neither array checks it.
    if (slot < CONTROL_COUNT) return preset.controls[slot].*RECORD_BYTES[index];
    std::array<std::uint8_t*, 5> settings{
        &preset.channel, reinterpret_cast<std::uint8_t*>(&preset.transpose), &preset.velocity_curve,
        &preset.pressure, &preset.velocity_mode};
    // The array is local but its pointers lead into the caller's preset, so the reference outlives
    // this call.
    return *settings[index];
}

TEST(VerifyLines, EveryReadBackThatDiffersNamesTheFieldAndBothValues) {
    Preset written = default_preset();
    written.controls[knob_slot(2)].high = 100;
    for (std::size_t slot = 0; slot <= CONTROL_COUNT; ++slot) {
        for (std::size_t index = 0; index < 5; ++index) {
            PresetBank read_back = default_bank();
            read_back[4] = written;
            std::uint8_t& byte = byte_of(read_back[4], slot, index);
            // The new value must differ from the old one: 90 normally, 91 if the byte already was
            // 90.
            byte = static_cast<std::uint8_t>(byte == 90 ? 91 : 90);
            const auto lines =
                verify_difference_lines({{4, written}}, read_back, {4}, NoteNaming::C3Is60);
            const std::string where = std::to_string(slot) + "." + std::to_string(index);
            // A byte the verdict ignores must give no explanation either.
            if (!presets_differ(read_back[4], written)) {
                EXPECT_TRUE(lines.empty()) << where;
                continue;
            }
            // Stops the test here on a wrong count, since lines[0] is read next.
            ASSERT_EQ(lines.size(), 1u) << where;
            EXPECT_EQ(lines[0].rfind("Preset 5 \u00B7 ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(": sent "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(", unit has "), std::string::npos) << lines[0];
        }
    }
}

TEST(VerifyLines, AKnobsMaxAsSentAndAsTheUnitHoldsIt) {
    Preset written = default_preset();
    written.controls[knob_slot(2)].high = 100;
    PresetBank read_back = default_bank();
    read_back[4] = written;
    read_back[4].controls[knob_slot(2)].high = 90;
    EXPECT_EQ(verify_difference_lines({{4, written}}, read_back, {4}, NoteNaming::C3Is60),
              std::vector<std::string>{"Preset 5 \u00B7 Knob C3 max: sent 100, unit has 90"});
}

} // namespace
} // namespace padloom
