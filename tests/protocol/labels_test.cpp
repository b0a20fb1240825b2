/*
 * Checks the texts the program shows for the values in a preset, and the option lists offered for
 * choosing them. Tables pair raw values with the expected label and go through one helper; a
 * second helper checks that a list has the right values in the right order, each with the text its
 * label function gives. The literal texts are therefore fixed by the label tests, and the option
 * tests build on them.
 */
#include "protocol/labels.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

struct Labelled {
    int value;
    const char* label;
};

// The value is held as an int in the table and narrowed to the byte the label functions take. They
// return std::string, so the comparison with the expected literal is by content and not by
// pointer.
template <class Function, std::size_t N>
void expect_labels(Function label, const std::array<Labelled, N>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(label(static_cast<std::uint8_t>(c.value)), c.label) << "value " << c.value;
    }
}

// Walks the edges of the code space: 0 to 127 are controllers, 128 to 144 have names, the codes
// above fall back to "Type n", and 255 is "Off" and not "Type 255".
TEST(Labels, SendLabel) {
    expect_labels(send_label, std::array<Labelled, 12>{{
                                  {0, "CC 0"},
                                  {7, "CC 7"},
                                  {127, "CC 127"},
                                  {128, "Pitch-bend sens."},
                                  {131, "Ch. pressure"},
                                  {139, "Master coarse tune"},
                                  {144, "Pitch bend"},
                                  {145, "Type 145"},
                                  {147, "Type 147"},
                                  {200, "Type 200"},
                                  {254, "Type 254"},
                                  {255, "Off"},
                              }});
}

TEST(Labels, FunctionKindsAreInCodeOrder) {
    for (std::size_t i = 0; i < FUNCTION_KINDS.size(); ++i) {
        // Codes run without gaps from 128, so a code less 128 is its index in the table: "Pitch
        // bend", 144, is at index 16. An entry inserted in the middle would break this for those
        // after it.
        EXPECT_EQ(FUNCTION_KINDS[i].code, 128 + i);
        EXPECT_EQ(send_label(FUNCTION_KINDS[i].code), FUNCTION_KINDS[i].label);
    }
}

TEST(Labels, PadModeLabel) {
    expect_labels(pad_mode_label, std::array<Labelled, 6>{{
                                      {147, "Note"},
                                      {148, "Note toggle"},
                                      {255, "Off"},
                                      {145, "Other"},
                                      {0, "Other"},
                                      {146, "Other"},
                                  }});
}

// Zero means different things in the two places: a control with channel 0 follows the preset and
// reads "Global", while the preset's own channel has nothing to follow and reads "Ch 0".
TEST(Labels, ChannelLabels) {
    expect_labels(channel_label, std::array<Labelled, 4>{{
                                     {0, "Global"},
                                     {1, "Ch 1"},
                                     {10, "Ch 10"},
                                     {200, "Ch 200"},
                                 }});
    expect_labels(preset_channel_label, std::array<Labelled, 4>{{
                                            {0, "Ch 0"},
                                            {1, "Ch 1"},
                                            {16, "Ch 16"},
                                            {255, "Ch 255"},
                                        }});
}

TEST(Labels, VelocityModeLabel) {
    expect_labels(velocity_mode_label, std::array<Labelled, 7>{{
                                           {1, "Off"},
                                           {2, "Full"},
                                           {4, "Lock"},
                                           {0, "?"},
                                           {3, "?"},
                                           {5, "?"},
                                           {255, "?"},
                                       }});
}

TEST(Labels, NamingLabel) {
    EXPECT_EQ(naming_label(NoteNaming::C3Is60), "C3 = 60 (unit's display)");
    EXPECT_EQ(naming_label(NoteNaming::C4Is60), "C4 = 60 (sampler)");
    EXPECT_EQ(naming_label(NoteNaming::C3Is60, true), "C3 = 60");
    EXPECT_EQ(naming_label(NoteNaming::C4Is60, true), "C4 = 60");
}

TEST(Labels, NoteName) {
    struct Case {
        int note;
        const char* naming;
        const char* c4_is_60;
    };
    // The name is the remainder by 12 and the octave the quotient less 2, or less 1 when C4 is 60.
    // For 61 that is 5 and 1, so C#3 or C#4; for 255 it is 21 and 3, so D#19 or D#20.
    const std::array<Case, 8> cases{{
        {60, "C3", "C4"},
        {61, "C#3", "C#4"},
        {0, "C-2", "C-1"},
        {11, "B-2", "B-1"},
        {12, "C-1", "C0"},
        {24, "C0", "C1"},
        {127, "G8", "G9"},
        {255, "D#19", "D#20"}, // not a note, but still named without a fault
    }};
    for (const auto& c : cases) {
        EXPECT_EQ(note_name(static_cast<std::uint8_t>(c.note), NoteNaming::C3Is60), c.naming)
            << c.note;
        EXPECT_EQ(note_name(static_cast<std::uint8_t>(c.note), NoteNaming::C4Is60), c.c4_is_60)
            << c.note;
    }
}

template <class Value>
void expect_options(const std::vector<Option<Value>>& options, const std::vector<int>& values,
                    std::string (*label)(Value)) {
    // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves this
    // helper alone, and the calling test goes on to its next list.
    ASSERT_EQ(options.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(options[i].value, static_cast<Value>(values[i])) << i;
        EXPECT_EQ(options[i].label, label(options[i].value)) << i;
    }
}

// Both ends are included; a first above last gives an empty list.
std::vector<int> range(int first, int last) {
    std::vector<int> values;
    for (int v = first; v <= last; ++v) values.push_back(v);
    return values;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> values;
    for (const auto& part : parts) values.insert(values.end(), part.begin(), part.end());
    return values;
}

TEST(Options, ValuesInOrderWithTheirLabels) {
    // "Off" comes first although its code is the highest. With 128 controllers and 17 named
    // functions that makes 146 entries, the size checked below.
    expect_options(send_options(), join({{255}, range(0, 127), range(128, 144)}), send_label);
    expect_options(pad_mode_options(), {147, 148, 255}, pad_mode_label);
    expect_options(channel_options(), range(0, 16), channel_label);
    // Starts at 1 where the control's list starts at 0: a preset offers no "Global".
    expect_options(preset_channel_options(), range(1, 16), preset_channel_label);
    expect_options(velocity_mode_options(), {1, 2, 4}, velocity_mode_label);
    EXPECT_EQ(send_options().size(), 146u);
    EXPECT_EQ(send_options().front().label, "Off");
}

TEST(Options, NamingOffersLongForms) {
    const auto options = naming_options();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].value, NoteNaming::C3Is60);
    EXPECT_EQ(options[0].label, "C3 = 60 (unit's display)");
    EXPECT_EQ(options[1].value, NoteNaming::C4Is60);
    EXPECT_EQ(options[1].label, "C4 = 60 (sampler)");
}

} // namespace
} // namespace padloom
