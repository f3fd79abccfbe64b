#include "appcore/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

BeforeReplaceHook& Hook()
{
    static BeforeReplaceHook hook;
    return hook;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a chain of symbolic links ends at, so that a write replaces it rather than the
// link. A relative link is read against the folder holding it. The file need not exist (a
// dangling link names one to create); nullopt for a loop or an unreadable link.
std::optional<std::string> ResolveLinks(std::string path)
{
    constexpr int kMaxLinkHops = 40; // the kernel's own limit
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
        const std::string_view name(target, static_cast<std::size_t>(n));
        path = name.front() == '/' ? std::string(name) : FolderOf(path) + "/" + std::string(name);
    }
    return std::nullopt;
}

// Opens a fresh temporary file beside the target; -1 when none can be made.
int OpenTemp(const std::string& path, mode_t mode, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= kMaxSettingsFileBytes) {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                result = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > kMaxSettingsFileBytes) break; // grew while we read it
        }
    }
    ::close(fd);
    return result;
}

bool WriteFileAtomically(const std::string& linkOrPath, std::string_view bytes)
{
    const std::optional<std::string> resolved = ResolveLinks(linkOrPath);
    if (!resolved) return false;
    const std::string& path = *resolved;
    mode_t mode = 0666; // narrowed by the umask for a new file
    struct stat st
    {
    };
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxSettingsFileBytes)
            return false;
        mode = st.st_mode & 07777;
    }

    std::string tempPath;
    const int fd = OpenTemp(path, mode, tempPath);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes);
    if (ok && exists) ok = ::fchmod(fd, mode) == 0; // the umask must not narrow an existing file
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && Hook()) ok = Hook()(tempPath);
    ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Make the new name itself durable.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SetBeforeReplaceHook(BeforeReplaceHook hook)
{
    Hook() = std::move(hook);
}
