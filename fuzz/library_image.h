// A small library file with one of everything a library holds (a named and
// tagged bank, a preset, the unit's history kept twice, a deleted entry, the
// editor's slot names), made once through the store and kept as bytes, for
// the fuzz targets that damage it or run commands on it.
#pragma once

#include "json_patch_checks.h"
#include "library/atomic_file.h"
#include "library/library_store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <tl/expected.hpp>

namespace padloom::fuzzing {

// A new folder of this process's own for the files an input makes, removed
// when the process ends: in memory when the system offers a RAM disk. Each
// caller makes its own once and empties it before each input.
inline std::filesystem::path make_scratch_folder(const char* name) {
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path(error);
    // A process that ended without removing its folder (a fault stops it on
    // the spot) left it behind: removed here.
    const std::string prefix = std::string(name) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string left = entry.path().filename().string();
        if (!left.starts_with(prefix)) continue;
        const std::string pid = left.substr(prefix.size());
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos &&
            !std::filesystem::exists("/proc/" + pid, error))
            std::filesystem::remove_all(entry.path(), error);
    }
    // Never destroyed, so that it is still there when the folder is removed.
    static std::vector<std::filesystem::path>* const made = new std::vector<std::filesystem::path>;
    made->push_back(base / (std::string(name) + "-" + std::to_string(::getpid())));
    std::filesystem::create_directories(made->back(), error);
    if (made->size() == 1) {
        std::atexit([] {
            std::error_code ignored;
            for (const auto& folder : *made) std::filesystem::remove_all(folder, ignored);
        });
    }
    return made->back();
}

inline void empty_folder(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(entry.path(), error);
}

inline tl::expected<std::vector<std::uint8_t>, std::string>
make_library_image(const std::filesystem::path& path) {
    {
        auto store = open_library(path);
        if (!store) return tl::unexpected(store.error());
        const LibraryTime at{std::chrono::seconds{1800000000}};
        const NamedBank bank = valid_unit_bank();
        NamedBank other = bank;
        other.presets[3].channel = 16;
        other.names[3] = "Pads";
        NamedBank gone = bank;
        gone.presets[9].transpose = 12;
        const auto kit = keep_bank(*store, bank, "Kit", at);
        const auto lead = keep_preset(*store, bank.presets[2], "Lead", at);
        const auto read = add_history(*store, other, read_label(), at);
        const auto again =
            add_history(*store, other, before_write_label(3), at + std::chrono::hours{1});
        const auto deleted = keep_bank(*store, gone, "Old", at);
        if (!kit || !lead || !read || !again || !deleted)
            return tl::unexpected(std::string("the library image could not be made"));
        std::array<std::string, PRESET_COUNT> names{};
        names[0] = "Kick";
        names[15] = "Sp\u00e4t";
        if (!set_tags(*store, kit->id, {"live", "drums"}) ||
            !set_note(*store, kit->id, "for the gig") || !set_tags(*store, lead->id, {"lead"}) ||
            !delete_entry(*store, deleted->id) || !set_editor_slot_names(*store, names))
            return tl::unexpected(std::string("the library image could not be made"));
    } // closed: the log is folded into the file
    return read_whole_file(path);
}

} // namespace padloom::fuzzing
