/*
 * Draws the tail of the log as small, dimmed, wrapped text under a heading. The font, colour and
 * wrap position are pushed around the loop and popped in reverse order.
 */
#include "ui/accessibility.h"
#include "ui/panels/panels.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>

namespace padloom {

namespace {
constexpr std::size_t SHOWN_LINES = 12;
constexpr float SMALL_TEXT = 11;
} // namespace

void log_panel(const EditorApp& app) {
    spaced_heading("LOG", colour::MUTED);
    ImGui::PushFont(font_for(FontFace::Regular, SMALL_TEXT));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(0.0f);
    // Newest first; older lines than the last 12 are never touched.
    const std::size_t count = std::min(app.log.size(), SHOWN_LINES);
    for (std::size_t j = 0; j < count; ++j) {
        // With 30 lines, j runs from 0 to 11 and reads indices 29 down to 18; an empty log skips
        // the loop, so the subtraction cannot wrap.
        const std::string& line = app.log[app.log.size() - 1 - j];
        ImGui::TextUnformatted(line.data(), line.data() + line.size());
        expose_last_item("text", line);
    }
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

} // namespace padloom
