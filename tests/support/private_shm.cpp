#include "private_shm.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace padloom::test_support {

namespace {

bool write_whole(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

std::string failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::optional<std::string> take_private_shm() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) return failed("unshare");
    if (uid != 0) {
        // The same ids inside: tests that behave otherwise as root still see the user.
        if (!write_whole("/proc/self/setgroups", "deny") ||
            !write_whole("/proc/self/uid_map",
                         std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !write_whole("/proc/self/gid_map",
                         std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return failed("user namespace ids");
    }
    // Mounts made here must not reach the namespace left behind. In a chroot
    // "/" is no mount of its own; the one /dev/shm is in, or /dev/shm, is.
    bool private_mounts = false;
    for (const char* path : {"/", "/dev", "/dev/shm"})
        private_mounts |= mount(nullptr, path, nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!private_mounts) return failed("private mounts");
    if (mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return failed("a /dev/shm of its own");
    // The registry's lock goes with the registry; should this fail, only the lock is shared.
    if (unshare(CLONE_NEWIPC) != 0) return failed("an IPC namespace of its own");
    return std::nullopt;
}

void take_private_shm_unless_shared() {
    const char* share = std::getenv("PADLOOM_TESTS_SHARE_SHM");
    if (share != nullptr && std::strcmp(share, "1") == 0) return;
    if (const auto why = take_private_shm())
        std::fprintf(stderr, "note: this test shares /dev/shm with the others (%s)\n",
                     why->c_str());
}

} // namespace padloom::test_support
