#include "ui/shortcuts.h"

#include "editor/actions.h"
#include "editor/file_questions.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace padloom {

EscapeMeans escape_means(const EditorApp& app, bool typing, bool list_open) {
    if (typing || app.confirm || app.quit_asked) return EscapeMeans::Nothing;
    return list_open ? EscapeMeans::CloseList : EscapeMeans::ClearSelection;
}

void clear_selection(EditorApp& app) {
    app.selected_control.reset();
}

namespace {

void escape_key(EditorApp& app) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl || io.KeyAlt || io.KeyShift ||
        !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        return;
    // A field whose box closed in this frame was typed into until now.
    const bool typing = app.typing_into_field || io.WantTextInput;
    switch (escape_means(app, typing, ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))) {
    case EscapeMeans::Nothing:
        break;
    case EscapeMeans::CloseList:
        ImGui::ClosePopupToLevel(0, true);
        break;
    case EscapeMeans::ClearSelection:
        clear_selection(app);
        break;
    }
}

} // namespace

void keyboard_shortcuts(EditorApp& app) {
    escape_key(app);
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || io.KeyAlt || io.WantTextInput) return;
    // An open question is answered first.
    if (app.confirm || app.quit_asked) return;
    // Held down, undo and redo repeat like typing does; the others act once per press.
    if (ImGui::IsKeyPressed(KEY_Z, true)) {
        if (io.KeyShift)
            request_redo(app);
        else
            request_undo(app);
    }
    if (ImGui::IsKeyPressed(KEY_Y, true)) request_redo(app);
    if (io.KeyShift) return;
    if (ImGui::IsKeyPressed(KEY_S, false) && app.bank_loaded) ask_save_bank(app);
    if (ImGui::IsKeyPressed(KEY_O, false)) ask_load_presets(app);
    if (ImGui::IsKeyPressed(KEY_R, false) && can_read(app)) start_read(app);
}

} // namespace padloom
