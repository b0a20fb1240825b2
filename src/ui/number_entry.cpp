#include "ui/number_entry.h"

#include "protocol/labels.h"
#include "protocol/note_names.h"
#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/style.h"
#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

namespace padloom {

namespace {

constexpr float DRAG_SPEED = 0.25f;
// Frames the new text box may take to receive the keyboard before typing is dropped.
constexpr int FOCUS_FRAMES = 3;

// The one field being typed into. Like the toolkit's own text state there is at
// most one, so it is kept here rather than in every field; the context tells
// apart the toolkit instances of tests.
struct Typing {
    ImGuiContext* context = nullptr;
    ImGuiID id = 0;
    std::array<char, 32> text{};
    std::array<char, 32> opened_with{}; // the value the box opened on, as text
    int last_frame = 0;                 // a field not drawn in the last frame has gone away
    int first_frame = 0;
    int frames_waiting = 0;
    bool was_active = false;
    bool tabbed = false; // left with Tab: typing moves on to the next field
    bool backward = false;
    // Typed before the box had the keyboard: the text no longer holds the old
    // value, and the box opens with the caret after what was typed.
    bool typed_early = false;
    bool caret_to_end = false;
    bool ending = false; // the text goes in when the field is next drawn
};

// Tab and Shift+Tab move typing to the next or previous number field in drawing
// order. The toolkit's own tabbing skips these fields, since they take no input
// of their own until clicked.
struct TabMove {
    ImGuiContext* context = nullptr;
    ImGuiID after = 0;  // forward: the field drawn right after this one
    ImGuiID target = 0; // backward: this field
    int frame = 0;
};

// The number field drawn last in this frame, so a field knows its predecessor.
struct Drawn {
    ImGuiContext* context = nullptr;
    int frame = -1;
    ImGuiID last = 0;
    ImGuiID before_last = 0; // the predecessor of the field being drawn
};

// The last refused text, shown beside its field until it expires.
struct Refusal {
    ImGuiContext* context = nullptr;
    ImGuiID id = 0;
    std::array<char, 96> reason{};
    double since = 0;
};

Typing typing;
Refusal refusal;
TabMove tab_move;
Drawn drawn;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string note_range_text(const EntryRule& rule) {
    return note_name(static_cast<std::uint8_t>(rule.min), rule.naming) + "\u2013" +
           note_name(static_cast<std::uint8_t>(rule.max), rule.naming);
}

tl::expected<int, std::string> read_plain_number(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || stop != end || error == std::errc::invalid_argument)
        return tl::unexpected("Not a number: " + std::string(text));
    if (error == std::errc::result_out_of_range) return *begin == '-' ? -(1 << 30) : 1 << 30;
    return value;
}

std::string_view shown_refusal(ImGuiID id) {
    if (refusal.context != ImGui::GetCurrentContext() || refusal.id != id) return {};
    if (ImGui::GetTime() - refusal.since > REFUSAL_SECONDS) return {};
    return refusal.reason.data();
}

void refuse(ImGuiID id, std::string_view reason) {
    refusal.context = ImGui::GetCurrentContext();
    refusal.id = id;
    const std::size_t n = std::min(reason.size(), refusal.reason.size() - 1);
    std::memcpy(refusal.reason.data(), reason.data(), n);
    refusal.reason[n] = '\0';
    refusal.since = ImGui::GetTime();
}

bool key_pressed(ImGuiKey key) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

// What a key typed before the box had the keyboard asks for.
enum class EarlyKey { None, Commit, Cancel, Tab };

// The text box takes the keyboard one frame after it is first drawn. Whatever
// is typed before that (a musician types at once after the click, a script
// even in the same instant) is taken here, in the order typed, so the first
// characters are not lost: the first one replaces the old value, as it would
// replace the box's selected text.
EarlyKey take_early_input() {
    ImGuiIO& io = ImGui::GetIO();
    std::size_t length = std::strlen(typing.text.data());
    const auto start_fresh = [&] {
        if (typing.typed_early) return;
        typing.typed_early = true;
        typing.text.fill('\0');
        length = 0;
    };
    for (const ImWchar c : io.InputQueueCharacters) {
        if (c < 0x20 || c == 0x7F) continue;
        start_fresh();
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, c);
        const std::size_t n = std::strlen(utf8);
        if (length + n >= typing.text.size()) continue;
        std::memcpy(typing.text.data() + length, utf8, n);
        length += n;
    }
    io.InputQueueCharacters.resize(0);
    if (key_pressed(ImGuiKey_Backspace)) {
        if (!typing.typed_early) {
            start_fresh();
        } else {
            // Steps back over a whole character, continuation bytes included.
            while (length > 0 &&
                   (static_cast<unsigned char>(typing.text[length - 1]) & 0xC0) == 0x80)
                typing.text[--length] = '\0';
            if (length > 0) typing.text[--length] = '\0';
        }
    }
    typing.caret_to_end = typing.typed_early;
    if (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter)) return EarlyKey::Commit;
    if (key_pressed(ImGuiKey_Escape)) return EarlyKey::Cancel;
    if (key_pressed(ImGuiKey_Tab)) return EarlyKey::Tab;
    return EarlyKey::None;
}

// On the frame the box takes the keyboard, the toolkit selects its whole text;
// after early typing the caret goes after it instead, so typing goes on.
int place_caret(ImGuiInputTextCallbackData* data) {
    if (typing.caret_to_end) {
        typing.caret_to_end = false;
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    }
    return 0;
}

// Ends typing: commits the text into `value` unless `cancelled`; true when it did.
// The text the box opened with, left as it was, changes nothing: a value from
// the unit or a file outside the range stays as it is until another is typed.
bool finish_typing(ImGuiID gid, int& value, const EntryRule& rule, bool cancelled) {
    const Typing typed = typing;
    typing = {};
    if (typed.tabbed) {
        tab_move = {ImGui::GetCurrentContext(), typed.backward ? 0 : gid,
                    typed.backward ? drawn.before_last : 0, ImGui::GetFrameCount()};
    }
    if (cancelled || trimmed(typed.text.data()) == std::string_view(typed.opened_with.data()))
        return false;
    const auto read = read_entry(typed.text.data(), rule);
    if (!read) {
        refuse(gid, read.error());
        return false;
    }
    if (refusal.id == gid) refusal = {};
    value = *read;
    return true;
}

// The text box while typing; true when the typed text was committed into `value`.
bool typing_box(const char* id, ImGuiID gid, int& value, const EntryRule& rule) {
    if (typing.ending) return finish_typing(gid, value, rule, false);
    // Input of the frame typing started in belongs to what started it (a click,
    // or Tab in the field before).
    if (!typing.was_active && typing.first_frame != ImGui::GetFrameCount()) {
        switch (take_early_input()) {
        case EarlyKey::None:
            break;
        case EarlyKey::Commit:
            return finish_typing(gid, value, rule, false);
        case EarlyKey::Cancel:
            return finish_typing(gid, value, rule, true);
        case EarlyKey::Tab:
            typing.tabbed = true;
            typing.backward = ImGui::GetIO().KeyShift;
            return finish_typing(gid, value, rule, false);
        }
    }
    if (!typing.was_active) ImGui::SetKeyboardFocusHere();
    // A field being typed into is a sunken text well.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, packed(colour::WELL));
    // The box has an identity of its own: the toolkit's focus and tabbing, which
    // work on identities, must never land on the drag field it stands in for.
    ImGui::PushID(id);
    ImGui::InputText("##typing", typing.text.data(), typing.text.size(),
                     ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackAlways,
                     place_caret);
    ImGui::PopID();
    ImGui::PopStyleColor();
    outline_item_state();
    const bool active = ImGui::IsItemActive();
    const bool tab = active && key_pressed(ImGuiKey_Tab);
    if (tab) {
        // Leaves the box at once; the toolkit would keep it, the only text box on screen.
        typing.tabbed = true;
        typing.backward = ImGui::GetIO().KeyShift;
        ImGui::ClearActiveID();
    } else if (active) {
        typing.was_active = true;
        return false;
    }
    if (!typing.was_active) {
        if (++typing.frames_waiting > FOCUS_FRAMES) typing = {};
        return false;
    }
    // The box let go of the keyboard: Return, a click elsewhere, Tab, or Escape.
    return finish_typing(gid, value, rule, key_pressed(ImGuiKey_Escape));
}

void start_typing(ImGuiID gid, int value) {
    typing = {};
    typing.context = ImGui::GetCurrentContext();
    typing.id = gid;
    typing.last_frame = typing.first_frame = ImGui::GetFrameCount();
    std::snprintf(typing.text.data(), typing.text.size(), "%d", value);
    typing.opened_with = typing.text;
}

// "outside 1–3": said beside a field holding a value its range does not take.
std::string_view outside_note(std::span<char> buffer, const EntryRule& rule) {
    const int n = rule.note_names ? std::snprintf(buffer.data(), buffer.size(), "outside %s",
                                                  note_range_text(rule).c_str())
                                  : std::snprintf(buffer.data(), buffer.size(),
                                                  "outside %d\u2013%d", rule.min, rule.max);
    return std::string_view(buffer.data(),
                            std::min(static_cast<std::size_t>(std::max(n, 0)), buffer.size() - 1));
}

} // namespace

void end_typing() {
    if (typing_open()) typing.ending = true;
}

bool typing_open() {
    return typing.context == ImGui::GetCurrentContext() && typing.id != 0 &&
           typing.last_frame >= ImGui::GetFrameCount() - 1;
}

tl::expected<int, std::string> read_entry(std::string_view text, const EntryRule& rule) {
    text = trimmed(text);
    int value = 0;
    if (rule.note_names) {
        const auto note = parse_note(text, rule.naming);
        if (!note) return tl::unexpected(note.error());
        value = *note;
    } else if (text.empty()) {
        return tl::unexpected(std::string("Type a number"));
    } else {
        // A number past either end means "as far as it goes", as a drag would.
        const auto number = read_plain_number(text);
        if (!number) return number;
        return std::clamp(*number, rule.min, rule.max);
    }
    if (value < rule.min || value > rule.max)
        return tl::unexpected("Out of range: " + std::string(text) + " (" + note_range_text(rule) +
                              ")");
    return value;
}

bool entry_field(const char* id, int& value, const EntryRule& rule, std::string_view name,
                 std::string_view beside) {
    const int before = value;
    // Values from the unit or a file may lie outside the range the editor
    // offers: shown as they are, with a note, and kept until the user changes them.
    const bool outside = value < rule.min || value > rule.max;
    std::array<char, 48> outside_text{};
    if (outside) beside = outside_note(outside_text, rule);
    const ImGuiID gid = ImGui::GetID(id);
    const std::string_view reason = shown_refusal(gid);
    const std::string_view after = reason.empty() ? beside : reason;

    // Room for the text after the field: a field asked to fill the line, or too
    // wide to leave room, narrows down to MIN_FIELD_WIDTH; below that the text
    // goes under the field.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const float after_width =
        after.empty() ? 0.0f : ImGui::CalcTextSize(after.data(), after.data() + after.size()).x;
    if (!after.empty()) {
        const float avail = ImGui::GetContentRegionAvail().x;
        const bool sized =
            (g.NextItemData.Flags & ImGuiNextItemDataFlags_HasWidth) && g.NextItemData.Width > 0.0f;
        const float wanted = sized ? g.NextItemData.Width : avail;
        const float room = after_width + ImGui::GetStyle().ItemSpacing.x;
        if (wanted + room > avail) ImGui::SetNextItemWidth(std::max(MIN_FIELD_WIDTH, avail - room));
    }

    const int frame = ImGui::GetFrameCount();
    if (drawn.context != ImGui::GetCurrentContext() || drawn.frame != frame) drawn = {};
    drawn.context = ImGui::GetCurrentContext();
    drawn.frame = frame;
    const ImGuiID previous = std::exchange(drawn.last, gid);
    drawn.before_last = previous;
    if (tab_move.context == ImGui::GetCurrentContext() && tab_move.frame >= frame - 1 &&
        ((tab_move.after != 0 && tab_move.after == previous) ||
         (tab_move.target != 0 && tab_move.target == gid))) {
        tab_move = {};
        start_typing(gid, value);
    }
    const bool is_typing = typing.context == ImGui::GetCurrentContext() && typing.id == gid &&
                           typing.last_frame >= frame - 1;
    char shown[16];
    if (is_typing) {
        typing.last_frame = frame;
        typing_box(id, gid, value, rule);
        const bool still = typing.id == gid;
        std::snprintf(shown, sizeof shown, "%d", value);
        expose_last_item("field", name, still ? typing.text.data() : shown);
        expose_last_number(gid, rule.min, rule.max);
    } else {
        ImGui::DragScalar(id, ImGuiDataType_S32, &value, DRAG_SPEED, &rule.min, &rule.max, "%d",
                          ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
        // Only the pointer drags. Held by the keyboard's focus (the toolkit's
        // tabbing), the field would keep every later click until clicked itself.
        if (ImGui::IsItemActive() && GImGui->ActiveIdSource != ImGuiInputSource_Mouse)
            ImGui::ClearActiveID();
        outline_item_state();
        // Let go without having moved: the user wants to type.
        const ImGuiIO& io = ImGui::GetIO();
        if (ImGui::IsItemDeactivated() &&
            io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold)
            start_typing(gid, value);
        std::snprintf(shown, sizeof shown, "%d", value);
        expose_last_item("field", name, shown);
        expose_last_number(gid, rule.min, rule.max);
    }

    if (!after.empty()) {
        // Beside the field while it fits the line, else below it.
        const float end = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + after_width;
        if (end <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x + 0.5f) {
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
        }
        if (!reason.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, packed(colour::CORAL));
            ImGui::TextUnformatted(reason.data(), reason.data() + reason.size());
            ImGui::PopStyleColor();
            expose_last_item("refusal", reason);
        } else {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextUnformatted(beside.data(), beside.data() + beside.size());
            ImGui::PopStyleColor();
            if (outside) {
                expose_last_item("range", name, beside);
                hover_text("The unit or the file holds this value, which the field does not "
                           "offer. It stays as it is until you type or drag another.",
                           last_item_box());
            }
        }
    }
    return value != before;
}

} // namespace padloom
