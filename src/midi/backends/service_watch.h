// Watches on the system's MIDI services, each on a thread of its own that
// sleeps in poll() on the service's own notifications and a stop signal.
#pragma once

#include "midi/midi_backend.h"

#include <memory>

namespace padloom {

#if defined(PADLOOM_HAVE_ALSA)
// The ALSA sequencer's announcements of clients and ports coming and going;
// null when the sequencer cannot be opened.
std::unique_ptr<ServiceWatch> watch_alsa_sequencer(NewsCallback on_news);
#endif

#if defined(PADLOOM_HAVE_JACK)
// JACK's port and client registrations, its shutdown, and its server socket
// appearing again after a stop.
std::unique_ptr<ServiceWatch> watch_jack(NewsCallback on_news);
#endif

} // namespace padloom
