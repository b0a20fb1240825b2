#include "editor/unplugged.h"
#include "editor/reports.h"

#include <utility>

namespace padloom {

// No port means no device actions; the firmware shown was the unit's that left.
// The worker connects again by itself when a unit appears.
void apply_unplugged(EditorApp& app, event::Unplugged unplugged) {
    app.connected_port.reset();
    app.firmware_version.reset();
    report(app, std::move(unplugged.text), StatusTone::Failure);
}

} // namespace padloom
