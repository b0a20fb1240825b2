#include "ui/accessibility.h"
#include "ui/panels/panels.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <string_view>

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
    // Newest entry first, the lines of an entry in their order; older entries
    // than the last 12 are never touched.
    // Each entry's first line after the time it was said at.
    const std::size_t count = std::min(app.log.size(), SHOWN_LINES);
    for (std::size_t j = 0; j < count; ++j) {
        const LogEntry& logged = app.log[app.log.size() - 1 - j];
        const std::string_view entry = logged.text;
        ImGui::TextUnformatted(logged.clock.data());
        expose_last_item("time", logged.clock.data());
        ImGui::SameLine();
        std::size_t start = 0;
        while (start <= entry.size()) {
            const std::size_t end = std::min(entry.find('\n', start), entry.size());
            const std::string_view line = entry.substr(start, end - start);
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
            expose_last_item("text", line);
            start = end + 1;
        }
    }
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

} // namespace padloom
