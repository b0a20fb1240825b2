/*
 * Asks before presets on the unit are replaced. While app.confirm holds a question, confirm_dialog
 * draws it each frame with the words from text_of and notes in three flags what the buttons and
 * Escape ask for. The flags are acted on only after the window has been ended, by cancel_question
 * or confirm_question.
 */
#include "editor/actions.h"
#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/font_table.h"
#include "ui/panels/panels.h"
#include "ui/panels/question_window.h"
#include "ui/style.h"

#include <imgui.h>

#include <algorithm>
#include <numeric>

namespace padloom {

namespace {

constexpr float DIALOG_CONTENT_WIDTH = 380.0f;

struct ConfirmationText {
    const char* title;
    const char* text;
};

// Each value other than WriteAll gets the Drumkit words, so a new Confirmation needs a branch of
// its own here.
ConfirmationText text_of(Confirmation confirmation) {
    if (confirmation == Confirmation::WriteAll)
        return {"Write all presets?", "All 16 presets on the unit will be replaced. Save a .syx "
                                      "first if you want to keep what is there."};
    return {"Write Drumkit presets?",
            "Presets 1-6 on the unit become Drumkit banks A-F: pads on notes 36-131 (bank F "
            "stops at 127), channel 10, knobs on CC 28-35 and faders on CC 102-105 for the kit's "
            "effects. What is in presets 1-6 now is replaced."};
}

// The outline and the exposure refer to the last item, so nothing may be drawn between them and
// the button.
bool dialog_button(const char* label, FontFace face, bool enabled = true) {
    ImGui::PushFont(font_at(face, TEXT_BUTTON));
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    ImGui::PopFont();
    outline_item_state();
    expose_last_item("button", label);
    ImGui::EndDisabled();
    return clicked && enabled;
}

} // namespace

void confirm_dialog(EditorApp& app) {
    // The question before closing stands in front and is answered first.
    if (!app.confirm || app.quit_asked) return;
    const Confirmation confirmation = *app.confirm;
    const ConfirmationText text = text_of(confirmation);
    bool closed = false;
    bool confirmed = false;
    bool cancelled = false;

    // While this returns false the three flags stay false, so the question remains pending.
    if (begin_question(text.title, DIALOG_CONTENT_WIDTH)) {
        ImGui::PushFont(font_at(FontFace::Regular, TEXT_HEADING));
        ImGui::TextUnformatted(text.title);
        ImGui::PopFont();
        expose_last_item("dialog", text.title);
        // The close button sits at the right end of the title row.
        const float side = ImGui::GetFrameHeight();
        ImGui::SameLine();
        // The max keeps the button clear of a long title: with a right edge at 390 and a side of
        // 20 it goes to 370, but after a title ending at 380 it stays at 380.
        ImGui::SetCursorPosX(
            std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - side));
        closed = ImGui::Button("\u00D7##close", ImVec2(side, side));
        outline_item_state();
        expose_last_item("button", "Close");
        ImGui::Separator();

        // An item without height but of full width keeps the content 380 wide however short the
        // text is; wrap position 0 then breaks lines at the content's right edge.
        ImGui::Dummy(ImVec2(DIALOG_CONTENT_WIDTH, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, packed(colour::MUTED));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(text.text);
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        expose_last_item("text", text.text);
        // The dialog may have been opened before a command started from elsewhere.
        confirmed = dialog_button("Write", FontFace::Strong, !app.busy);
        ImGui::SameLine();
        cancelled = dialog_button("Cancel", FontFace::Regular);
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) cancelled = true;
        // Has to run before end_question, since it closes the popup being drawn at that moment.
        if (closed || cancelled || confirmed) ImGui::CloseCurrentPopup();
        end_question();
    }

    if (closed || cancelled) cancel_question(app);
    if (confirmed) confirm_question(app);
}

} // namespace padloom
