// A plain list of the window's named widgets and where they are, rebuilt every
// frame. Assistive tools and scripted sessions read it (written to a file by
// the main loop when PADLOOM_ACCESSIBILITY_FILE names one); tests query it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace padloom {

struct ExposedItem {
    std::string role;  // "button", "combo", "check", "field", "row", "pad", "knob", "fader", "text"
    std::string name;  // what the user reads on or beside it
    std::string value; // what it currently shows, where that differs from the name
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // screen rectangle in points
    bool enabled = true;
    // A click at the rectangle's centre would reach it: false for a widget
    // scrolled out of its panel or clipped away by it.
    bool visible = true;
    // The toolkit's ID of the widget, from what it edits: the same widget keeps it across frames.
    unsigned id = 0;
    bool focused = false;  // holds the keyboard's focus or is being typed into
    bool selected = false; // the preset or library entry chosen in its list
    // A number field's range, where the widget is one.
    bool has_range = false;
    int min = 0, max = 0;
    bool operator==(const ExposedItem&) const = default;
};

// Names the preset editor exposes (value in brackets):
// - preset list: row "Preset 1".."Preset 16" [note range, empty before a read or load];
// - surface: knob "C1".."C8" and fader "F1".."F4" [their label, e.g. "CC28 Reverb"],
//   pad "Pad 1".."Pad 16" ["Off", or the note name, a newline and the bottom line];
// - settings row: "Preset/Channel", "Preset/Transpose", "Preset/Vel. curve",
//   "Preset/Pressure", "Preset/Vel. mode";
// - inspector: section title, "/", row label: "Pad 5: note/Mode", "Pad 5: note/Note",
//   "Pad 5: CC (pressure)/Send", "Pad 5: program change/Program/bank" (check, [1/0]),
//   "Knob C3/Min", "Fader F2/Channel", ...; fields and boxes show their value;
// - open choice boxes: role "option", named by the option's label ("Note toggle", "Ch 3");
// - quick edits: "Pads chromatic from" (field), "All pads channel", "Copy to preset"
//   (combos), buttons "Pads chromatic from/Apply", "All pads channel/Apply",
//   "Copy to preset/Copy";
// - log: role "text", one per shown line, named by the line; before each entry's first
//   line role "time", named by the time it was logged ("14:02:33");
// - preset header: role "header" for the title and the "not written" mark ["unit not
//   read" where the unit's copy is not known]; role "hint", named by the hint about
//   what the unit plays, at the row's right end;
// - status row: light "MIDI activity" ["on"/"off"], progress "Progress" ["done / total"]
//   while a transfer runs; a field's refused text: role "refusal", named by the reason;
// - a hover text while it is shown: role "hover", named by its text.

// Starts a new frame's list; the previous frame's list stays readable until end_exposed_frame.
void begin_exposed_frame();
void end_exposed_frame();

// Records the widget just submitted to ImGui under a role, a name and its shown value.
void expose_last_item(std::string_view role, std::string_view name, std::string_view value = {});

// Marks the item just exposed as the one chosen in its list.
void expose_last_selected(bool selected);

// Gives the item just exposed the range of the number it edits, and the field's
// ID, the same whether it is typed into or dragged.
void expose_last_number(unsigned id, int min, int max);

// The list of the last completed frame.
const std::vector<ExposedItem>& exposed_items();
std::optional<ExposedItem> find_exposed(std::string_view name);

// One line per item: role, name, x0 y0 x1 y1, enabled (1/0), visible (1/0) and
// value, separated by tabs. The rectangle is in the window's pixels: points
// times the frame's pixels per point (content scale times View scale).
std::string exposed_items_text();

// Keeps the list in a file for tools outside the program (scripted sessions):
// rewritten whole (by rename, so a reader never sees half a list) when the
// list changed, without waiting for the disk: it is a test aid, not user data.
class ExposedItemsFile {
  public:
    explicit ExposedItemsFile(std::filesystem::path path) : path_(std::move(path)) {}
    // After a frame; does nothing when the list is as last written.
    void publish();

  private:
    std::filesystem::path path_;
    std::vector<ExposedItem> written_;
    float written_scale_ = 0.0f; // none written yet
};

} // namespace padloom
