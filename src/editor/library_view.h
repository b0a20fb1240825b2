// What the library panel shows and what is typed into it: plain state the
// panel draws and the library's actions change.
#pragma once

#include "editor/preset_compare.h"
#include "editor/undo_history.h"
#include "library/library_store.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace padloom {

enum class RightTab { Inspector, Library, Compare };

// The listing's rows carrying the typed tag, and what they were made for.
struct TagFilter {
    bool made = false;
    std::array<char, 64> tag{};
    std::uint64_t version = 0;
    const void* listing = nullptr;
    std::size_t size = 0;
    std::vector<std::size_t> rows;
};

// "Keep the preset" or "Keep the bank" asked for, its name being typed: what
// is kept is what the editor held when Keep was clicked.
struct KeepNaming {
    std::optional<std::size_t> slot; // the preset of this slot; none: the whole bank
    NamedBank bank;                  // for a preset, its slot holds it
    std::array<char, SLOT_NAME_LIMIT + 1> name{};
    bool focus = true; // the box takes the keys from its first frame
};

struct LibraryView {
    RightTab tab = RightTab::Inspector;
    RightTab drawn_tab = RightTab::Inspector; // the tab drawn last frame
    std::array<char, 128> search{};
    std::array<char, 64> tag{}; // shows only entries with this tag; empty: all
    TagFilter tag_filter;
    std::optional<EntryKind> kind; // none: all kinds
    EntryOrder order = EntryOrder::NewestFirst;
    std::optional<EntryId> selected;
    // The selected entry's fields as typed. Typing there is kept however it
    // ends (Enter, Tab, a click elsewhere, another entry or tab, closing the
    // window); only Escape takes it back.
    std::array<char, 128> name{};
    std::array<char, 128> tags{}; // "drums, live"
    std::array<char, 256> note{};
    // What each field held when it was last filled from the entry or kept:
    // a field that differs holds typing the library does not have yet.
    std::string kept_name;
    std::string kept_tags;
    std::string kept_note;
    // The entry deleted last, which "Undo delete" brings back.
    std::optional<EntryId> deleted;
    // The comparison shown.
    std::optional<Comparison> comparison;
    // The slot a library preset is compared with or put into.
    std::size_t target_slot = 0;
    // A keep waiting for its name.
    std::optional<KeepNaming> naming;
};

} // namespace padloom
