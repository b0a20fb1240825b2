// The question before closing with edits that would be lost, or during a write.
#include "app/editor_colours.h"
#include "app/panels/panels.h"
#include "app/platform/accessibility.h"
#include "app/platform/fonts.h"
#include "app/quit_guard.h"
#include "app/style.h"

#include <imgui.h>

#include <cfloat>

namespace padloom {

namespace {

constexpr float CONTENT_WIDTH = 380.0f;

bool button(const char* label, FontFace face) {
    ImGui::PushFont(font_at(face, TEXT_BUTTON));
    const bool clicked = ImGui::Button(label);
    ImGui::PopFont();
    outline_item_state();
    expose_last_item("button", label);
    return clicked;
}

} // namespace

void quit_dialog(EditorApp& app) {
    if (!app.quit_asked) return;
    const QuitQuestion question = quit_question(app);
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    const float padding = ImGui::GetStyle().WindowPadding.x;
    ImGui::SetNextWindowPos(viewport.GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(CONTENT_WIDTH + 2 * padding, 0),
                                        ImVec2(CONTENT_WIDTH + 2 * padding, FLT_MAX));
    // In front of the panels and of any other dialog: it is the answer to closing.
    ImGui::SetNextWindowFocus();
    bool quit = false;
    bool cancel = false;
    // One window for both questions: its place and focus stay when the words change.
    if (ImGui::Begin("##quit_question", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PushFont(font_at(FontFace::Regular, TEXT_HEADING));
        ImGui::TextUnformatted(question.title.c_str());
        ImGui::PopFont();
        expose_last_item("dialog", question.title);
        ImGui::Separator();
        ImGui::Dummy(ImVec2(CONTENT_WIDTH, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, packed(colour::MUTED));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(question.text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        expose_last_item("text", question.text);
        cancel = button("Cancel", FontFace::Strong);
        ImGui::SameLine();
        quit = button(question.quit.c_str(), FontFace::Regular);
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) cancel = true;
        // During a write, waiting for the preset on its way is the answer Enter gives.
        if (write_running(app) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false))
            quit = true;
    }
    ImGui::End();
    if (cancel) app.quit_asked = false;
    if (quit) {
        app.quit_asked = false;
        app.quit_confirmed = true;
    }
}

} // namespace padloom
