// The MIDI layer on RtMidi: both clients on one of the services RtMidi serves.
#pragma once

#include "midi/midi_backend.h"

#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace padloom {

// The services asked of RtMidi; Jack only where libjack is not built in.
enum class RtMidiService { AlsaSequencer, CoreMidi, Jack, SystemDefault };

// An input-side and an output-side client named CLIENT_NAME; CLIENT_FAILED
// when either cannot be opened.
tl::expected<std::unique_ptr<MidiClients>, std::string> open_rtmidi_clients(RtMidiService service);

} // namespace padloom
