#include "editor/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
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

// A temporary name beside `path` that no other writer in this or another process uses.
std::string temporary_name(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return path.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random());
}

} // namespace

tl::expected<std::vector<std::uint8_t>, std::string>
read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return tl::unexpected(system_error(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > max_bytes)
        return tl::unexpected(system_error(EFBIG));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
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

tl::expected<void, std::string> replace_file(const std::filesystem::path& requested,
                                             std::span<const std::uint8_t> bytes,
                                             Durability durability) {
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
    if (exists && !S_ISREG(existing.st_mode)) {
        Descriptor target{::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
        if (target.fd < 0 || !write_all(target.fd, bytes))
            return tl::unexpected(system_error(errno));
        return {};
    }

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

    if (durability == Durability::Unsynced) return {};
    // The new name must reach the disk too.
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    Descriptor dir{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return {};
}

} // namespace padloom
