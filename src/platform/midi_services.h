// The system's MIDI services in words, for the advice given when none of them
// could be opened. Each system's face implements it (linux/midi_services.cpp).
#pragma once

#include <string>

namespace padloom {

// Why no MIDI service could be opened, naming the ones asked for
// (PADLOOM_MIDI_API), since the advice differs; empty when the system has
// nothing to add.
std::string why_no_midi_service();

} // namespace padloom
