// The question before closing with edits that would be lost.
#include "app/editor_colours.h"
#include "app/panels/panels.h"
#include "app/panels/question_window.h"
#include "app/platform/accessibility.h"
#include "app/platform/fonts.h"
#include "app/quit_guard.h"
#include "app/style.h"

#include <imgui.h>


namespace padloom {

namespace {

constexpr const char* TITLE = "Quit without writing?";
constexpr float CONTENT_WIDTH = 380.0f;

// The outline and the exposed name apply to the last item, so both follow the button before
// anything else is drawn.
bool button(const char* label, FontFace face) {
    ImGui::PushFont(font_at(face, TEXT_BUTTON));
    const bool clicked = ImGui::Button(label);
    ImGui::PopFont();
    outline_item_state();
    expose_last_item("button", label);
    return clicked;
}

} // namespace

// Does nothing until quit_asked is set. The answer is gathered in two flags and applied after the
// window is closed: either choice clears quit_asked, so the next frame returns early, and Quit
// also sets quit_confirmed.
void quit_dialog(EditorApp& app) {
    if (!app.quit_asked) return;
    const std::string text = quit_question_text(unsaved_preset_count(app));
    bool quit = false;
    bool cancel = false;
    // In front of the panels and of any other question: it is the answer to closing.
    if (begin_question(TITLE, CONTENT_WIDTH)) {
        ImGui::PushFont(font_at(FontFace::Regular, TEXT_HEADING));
        ImGui::TextUnformatted(TITLE);
        ImGui::PopFont();
        expose_last_item("dialog", TITLE);
        ImGui::Separator();
        // An item without height that holds the content at least 380 wide. The wrap position 0
        // below means the window's right edge, so the text needs this width to wrap against.
        ImGui::Dummy(ImVec2(CONTENT_WIDTH, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, packed(colour::MUTED));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        expose_last_item("text", text);
        cancel = button("Cancel", FontFace::Strong);
        ImGui::SameLine();
        quit = button("Quit", FontFace::Regular);
        // The false turns off key repeat, so holding Escape counts as one press.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) cancel = true;
        // Acts on the popup being drawn, so it has to come before end_question.
        if (cancel || quit) ImGui::CloseCurrentPopup();
        end_question();
    }
    if (cancel) app.quit_asked = false;
    if (quit) {
        app.quit_asked = false;
        app.quit_confirmed = true;
    }
}

} // namespace padloom
