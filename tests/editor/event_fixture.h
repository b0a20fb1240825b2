// Worker events applied to the editor's state, on either harness.
#pragma once

#include "editor_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// A bank that differs from the defaults in preset `index`, so replacements show.
PresetBank bank_marked(std::uint8_t marker) {
    PresetBank bank = default_bank();
    for (Preset& preset : bank) preset.transpose = static_cast<std::int8_t>(marker);
    return bank;
}

template <class Harness> class EventFixture : public ::testing::Test {
  protected:
    Harness harness;
    EditorApp& app = harness.app;
};

} // namespace
} // namespace padloom
