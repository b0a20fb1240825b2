#include "ui/shortcuts.h"

#include "editor/actions.h"
#include "editor/syx_io.h"

#include <imgui.h>

namespace padloom {

void keyboard_shortcuts(EditorApp& app) {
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
    if (ImGui::IsKeyPressed(KEY_S, false) && app.bank_loaded) save_syx(app);
    if (ImGui::IsKeyPressed(KEY_O, false)) load_syx(app);
    if (ImGui::IsKeyPressed(KEY_R, false) && can_read(app)) start_read(app);
}

} // namespace padloom
