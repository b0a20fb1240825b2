/*
 * Builds a drum-kit preset by starting from default_preset and giving faders, knobs and pads
 * consecutive controller and note numbers, and looks up the effect name that belongs to a
 * controller.
 */
#include "drumkit.h"

namespace padloom {

namespace {

constexpr std::uint8_t FIRST_KNOB_CONTROLLER = 28;
constexpr std::uint8_t FIRST_FADER_CONTROLLER = 102;
constexpr unsigned HIGHEST_NOTE = 127;

} // namespace

std::optional<std::string_view> kit_effect_name(std::uint8_t controller) {
    // The controllers have a gap between 35 and 102, so they are compared one by one and not used
    // as an index.
    for (const auto& effect : KIT_EFFECT_NAMES) {
        if (effect.controller == controller) return effect.name;
    }
    return std::nullopt;
}

Preset drumkit_preset(std::uint8_t base_note) {
    Preset preset = default_preset();
    for (std::size_t fader = 0; fader < FADER_COUNT; ++fader) {
        preset.controls[fader_slot(fader)].kind =
            static_cast<std::uint8_t>(FIRST_FADER_CONTROLLER + fader);
    }
    for (std::size_t knob = 0; knob < KNOB_COUNT; ++knob) {
        preset.controls[knob_slot(knob)].kind =
            static_cast<std::uint8_t>(FIRST_KNOB_CONTROLLER + knob);
    }
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        // The sum is checked before narrowing, so base notes near 255 cannot wrap.
        const unsigned note = base_note + static_cast<unsigned>(pad);
        // With base note 116, pad index 11 gets 127; a later pad keeps what default_preset gave
        // it.
        if (note > HIGHEST_NOTE) continue;
        auto& layer = preset.controls[note_slot(pad)];
        layer.kind = KIND_NOTE;
        layer.number = static_cast<std::uint8_t>(note);
    }
    return preset;
}

} // namespace padloom
