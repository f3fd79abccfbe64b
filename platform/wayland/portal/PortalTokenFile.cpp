#include "platform/wayland/portal/PortalTokenFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Parent(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

bool MakeDirs(const std::string& dir)
{
    if (dir.empty()) return true;
    struct stat st{};
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeDirs(Parent(dir))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string DefaultPortalTokenPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return std::string(config) + "/Quorrel/portal-restore-token";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/Quorrel/portal-restore-token";
    return {};
}

std::string ReadPortalToken(const std::string& path)
{
    if (path.empty()) return {};
    // A link or a FIFO planted there is not read: no following, and no blocking on open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return {};
    }
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0) return {};
    std::string token(buffer, static_cast<std::size_t>(n));
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' '))
        token.pop_back();
    // A token is a UUID-like word; anything else is not ours to send.
    for (char c : token)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return {};
    return token;
}

bool WritePortalToken(const std::string& path, const std::string& token, std::string& error)
{
    if (path.empty()) {
        error = "no place for the portal's restore token (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    if (token.empty()) {
        if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!MakeDirs(Parent(path))) {
        error = "cannot create the directory of " + path + ": " + std::strerror(errno);
        return false;
    }
    // The temporary is made fresh: whatever already stands at its name (a link, say) is
    // neither followed nor written through.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = token + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    const int writeErrno = errno;
    close(fd);
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}
