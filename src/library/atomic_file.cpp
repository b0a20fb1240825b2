#include "library/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace padloom {

namespace {

std::string system_error(int code) {
    return std::strerror(code);
}

// Closes the descriptor on every path out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr std::string_view TEMPORARY_MARK = ".tmp-";

// A temporary name beside `path` that no other writer in this or another
// process uses: "FILE.tmp-PID-COUNTER-RANDOM".
std::string temporary_name(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return path.string() + std::string(TEMPORARY_MARK) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random());
}

// The process that made `name`, when `name` is one of `file`'s temporaries:
// three numbers after the mark, nothing else.
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view file) {
    if (!name.starts_with(file)) return std::nullopt;
    name.remove_prefix(file.size());
    if (!name.starts_with(TEMPORARY_MARK)) return std::nullopt;
    name.remove_prefix(TEMPORARY_MARK.size());
    const auto is_number = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t first = name.find('-');
    const std::size_t second = first == std::string_view::npos ? first : name.find('-', first + 1);
    if (second == std::string_view::npos || !is_number(name.substr(0, first)) ||
        !is_number(name.substr(first + 1, second - first - 1)) ||
        !is_number(name.substr(second + 1)))
        return std::nullopt;
    pid_t pid = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + first, pid);
    if (parsed.ec != std::errc{} || pid <= 0) return std::nullopt;
    return pid;
}

// A save ended by force (SIGKILL, a power cut) leaves its temporary behind.
// Removed are only this program's temporaries of this file, plain files of
// this user, whose process is gone: a live one may be another save under way.
void remove_stale_temporaries(const std::filesystem::path& path) {
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    const std::string file = path.filename().string();
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const auto owner = temporary_owner(entry->d_name, file);
        if (!owner || *owner == ::getpid()) continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

// Into a pipe or a device, as a stream: every byte, waiting while the reader
// catches up. A pipe nobody reads yet is waited for only when asked.
tl::expected<void, std::string> write_into(const std::filesystem::path& path, bool fifo,
                                           PipeReader reader, std::span<const std::uint8_t> bytes) {
    const bool wait = fifo && reader == PipeReader::Await;
    Descriptor target;
    do {
        target.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
    } while (target.fd < 0 && errno == EINTR);
    if (target.fd < 0) {
        if (fifo && errno == ENXIO)
            return tl::unexpected(std::string("nothing reads from that pipe"));
        return tl::unexpected(system_error(errno));
    }
    // Opened without waiting (a device, a pipe with its reader there): the
    // writes still wait, or a reader slower than us would get only a part.
    const int flags = ::fcntl(target.fd, F_GETFL);
    if (flags < 0 ||
        ((flags & O_NONBLOCK) != 0 && ::fcntl(target.fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        return tl::unexpected(system_error(errno));
    if (!write_all(target.fd, bytes)) return tl::unexpected(system_error(errno));
    return {};
}

} // namespace

tl::expected<std::vector<std::uint8_t>, std::string> read_whole_stream(int fd,
                                                                       std::size_t max_bytes) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > max_bytes)
        return tl::unexpected(system_error(EFBIG));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return tl::unexpected(system_error(errno));
        }
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > max_bytes - bytes.size())
            return tl::unexpected(system_error(EFBIG));
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

tl::expected<std::vector<std::uint8_t>, std::string>
read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return tl::unexpected(system_error(errno));
    return read_whole_stream(file.fd, max_bytes);
}

tl::expected<void, std::string> replace_file(const std::filesystem::path& requested,
                                             std::span<const std::uint8_t> bytes,
                                             Durability durability, PipeReader reader) {
    // Through a symbolic link, the file it points at is replaced, not the link.
    std::error_code ignored;
    std::filesystem::path path = requested;
    if (std::filesystem::is_symlink(requested, ignored)) {
        const std::filesystem::path target = std::filesystem::canonical(requested, ignored);
        if (!ignored) path = target;
    }

    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return tl::unexpected(system_error(EISDIR));
    // The rename below would get past a write-protected file; writing into it would not.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return tl::unexpected(system_error(errno));

    // A device or a pipe has no content to swap: renaming over it would put a
    // plain file in its place (as root even over /dev/null). The bytes go into it.
    if (exists && !S_ISREG(existing.st_mode))
        return write_into(path, S_ISFIFO(existing.st_mode), reader, bytes);

    // A new file gets what open(0666) gives under the umask, which the kernel
    // applies here; an existing file keeps its mode. The umask itself is never
    // changed: other threads create files meanwhile.
    std::string temp_name;
    Descriptor temp;
    for (int attempt = 0; attempt < 100 && temp.fd < 0; ++attempt) {
        temp_name = temporary_name(path);
        temp.fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temp.fd < 0 && errno != EEXIST) break;
    }
    if (temp.fd < 0) return tl::unexpected(system_error(errno));

    auto fail = [&](int code) -> tl::expected<void, std::string> {
        ::unlink(temp_name.c_str());
        return tl::unexpected(system_error(code));
    };
    if (exists && ::fchmod(temp.fd, existing.st_mode & 07777) != 0) return fail(errno);
    if (!write_all(temp.fd, bytes)) return fail(errno);
    if (durability == Durability::Synced && ::fsync(temp.fd) != 0) return fail(errno);
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temp_name.c_str(), path.c_str()) != 0) return fail(errno);
    remove_stale_temporaries(path);

    if (durability == Durability::Unsynced) return {};
    // The new name must reach the disk too.
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    Descriptor dir{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return {};
}

} // namespace padloom
