// Whole-file reading and replacing. A replaced file is never left half-written:
// the bytes go to a temporary file beside it, reach the disk, and take its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

// Reading stops with the system's "File too large" beyond this: a device or a
// huge file picked by mistake must not take all memory.
inline constexpr std::size_t MAX_READ_BYTES = std::size_t{64} << 20;

// Errors are the system's text for the failure (strerror). A pipe without a
// writer reads as empty instead of waiting for one.
tl::expected<std::vector<std::uint8_t>, std::string>
read_whole_file(const std::filesystem::path& path, std::size_t max_bytes = MAX_READ_BYTES);
// What is left to read on `fd` (standard input), waiting for it; the descriptor stays open.
tl::expected<std::vector<std::uint8_t>, std::string>
read_whole_stream(int fd, std::size_t max_bytes = MAX_READ_BYTES);
// Synced: the bytes and the new name reach the disk before it returns (user
// files, settings). Unsynced: still replaced whole, but left to the system's
// own write-back (files rewritten often that a crash may lose).
enum class Durability { Synced, Unsynced };

// A pipe that nothing reads yet: the window, which must not stall, is refused
// at once; a command waits for its reader, as `cat > pipe` does.
enum class PipeReader { Refuse, Await };

// A write-protected file is refused, as a write into it would be; a device or a
// pipe is written into as a stream, never replaced. A save's temporary left
// beside the file by a process that is gone (killed while saving) is removed.
tl::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                             std::span<const std::uint8_t> bytes,
                                             Durability durability = Durability::Synced,
                                             PipeReader reader = PipeReader::Refuse);

} // namespace padloom
