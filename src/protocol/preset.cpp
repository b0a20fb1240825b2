#include "preset.h"

namespace padloom {

// Member initialisers already describe a preset whose controls are all off.
Preset default_preset() {
    return Preset{};
}

PresetBank default_bank() {
    PresetBank bank;
    bank.fill(default_preset());
    return bank;
}

} // namespace padloom
