// Frames without a screen: an ImGui context with the toolkit's font and no
// renderer, driven by synthetic pointer input, for tests and benchmarks.
#pragma once

#include "../editor/log_texts.h"
#include "editor/editor_state.h"
#include "editor/worker_events.h"
#include "ui/accessibility.h"
#include "ui/frame.h"

#include <imgui.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace padloom {

// (the frame update under test is declared in ui/frame.h)

class HeadlessGui {
  public:
    explicit HeadlessGui(ImVec2 size = ImVec2(1180, 760)) {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = size;
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // A renderer gives the atlas a texture; with one set, the toolkit checks that
        // every text lands on a draw list bound to it (a font pushed on one window
        // and popped on another breaks that).
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
        // Keys as a platform backend maps them, so text boxes take Return and Escape.
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    }
    ~HeadlessGui() { ImGui::DestroyContext(context_); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    void frame(EditorApp& app) {
        ImGui::NewFrame();
        update(app);
        ImGui::Render();
    }

    void move_to(ImVec2 point) { ImGui::GetIO().MousePos = point; }

    // Presses and releases one key, a frame each.
    void press_key(EditorApp& app, ImGuiKey key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[io.KeyMap[key]] = true;
        frame(app);
        io.KeysDown[io.KeyMap[key]] = false;
        frame(app);
    }

    // Moves over `point`, presses and releases, one frame each; the click is handled
    // in the frame of the release.
    void click_at(EditorApp& app, ImVec2 point) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = point;
        frame(app);
        io.MouseDown[0] = true;
        frame(app);
        io.MouseDown[0] = false;
        frame(app);
    }

    // Clicks the centre of the widget exposed under `name` in the last frame.
    bool click(EditorApp& app, std::string_view name) {
        const std::optional<ExposedItem> item = find_exposed(name);
        if (!item) return false;
        click_at(app, ImVec2((item->x0 + item->x1) / 2, (item->y0 + item->y1) / 2));
        return true;
    }

  private:
    ImGuiContext* context_ = nullptr;
};

} // namespace padloom
