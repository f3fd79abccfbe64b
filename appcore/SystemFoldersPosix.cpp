/*
 * Answers the SystemFolders questions on Linux from /proc, the environment and access().
 */
#include "appcore/SystemFolders.h"

#include "appcore/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

std::string ExecutablePath()
{
    std::error_code error;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe", error).string();
    return error ? std::string() : exe;
}

std::string UserSettingsFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value is used; an empty or relative XDG_CONFIG_HOME falls back to HOME.
    if (xdg && xdg[0] == '/') return MakeFullPath(xdg, "Quorrel");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return MakeFullPath(home, ".config/Quorrel");
    return {};
}

bool CanCreateFilesIn(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK) == 0;
}
