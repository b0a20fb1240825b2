// Linux's MIDI services: the ALSA sequencer and JACK.
#include "platform/midi_services.h"

#include <cstdlib>
#include <string_view>

namespace padloom {

// Picks the failure message by PADLOOM_MIDI_API: exactly "alsa" or "jack" blames that service
// alone, while an unset, empty or different value, even "ALSA", blames both.
std::string why_no_midi_service() {
    const char* chosen = std::getenv("PADLOOM_MIDI_API");
    const std::string_view api = chosen ? chosen : "";
    return api == "alsa"   ? "the ALSA sequencer (/dev/snd/seq) could not be opened"
           : api == "jack" ? "no JACK server could be reached"
                           : "neither the ALSA sequencer nor a JACK server could be opened";
}

} // namespace padloom
