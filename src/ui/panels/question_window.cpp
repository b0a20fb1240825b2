#include "ui/panels/question_window.h"

#include <imgui.h>

#include <cfloat>

namespace padloom {

bool begin_question(const char* title, float content_width) {
    if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    const float padding = ImGui::GetStyle().WindowPadding.x;
    ImGui::SetNextWindowPos(viewport.GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(content_width + 2 * padding, 0),
                                        ImVec2(content_width + 2 * padding, FLT_MAX));
    // The title row is drawn inside the window: the toolkit sizes its own title bar
    // from whatever font is current at each step, so a heading-sized title bar
    // would disagree with the body text beneath it and leave a stray scroll bar.
    return ImGui::BeginPopupModal(title, nullptr,
                                  ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings);
}

void end_question() {
    ImGui::EndPopup();
}

} // namespace padloom
