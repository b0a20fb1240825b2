// The question before closing with edits that would be lost, or during a write.
#include "editor/actions.h"
#include "editor/quit_guard.h"
#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/font_table.h"
#include "ui/number_entry.h"
#include "ui/panels/panels.h"
#include "ui/panels/question_window.h"
#include "ui/style.h"

#include <imgui.h>

#include <chrono>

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
    // A number being typed goes in first; the question then counts it, or is not needed.
    // Drawn without input: closing gave only the frames a question takes at once.
    if (app.typing_into_field) {
        end_typing();
        app.repaint_at = std::chrono::steady_clock::now();
        return;
    }
    if (!something_at_stake(app)) return;
    const QuitQuestion question = quit_question(app);
    bool quit = false;
    bool cancel = false;
    // In front of the panels and of any other question: it is the answer to closing.
    // One window for both questions: its place stays when the words change.
    if (begin_question("##quit_question", CONTENT_WIDTH)) {
        // Its first frame only measures it: the next one shows it.
        if (ImGui::IsWindowAppearing()) app.repaint_at = std::chrono::steady_clock::now();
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
        if (cancel || quit) ImGui::CloseCurrentPopup();
        end_question();
    }
    if (cancel) cancel_quit(app);
    if (quit) confirm_quit(app);
}

} // namespace padloom
