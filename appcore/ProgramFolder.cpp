#include "appcore/ProgramFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

std::string& Override()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string GetProgramFolder()
{
    if (!Override().empty()) return Override();
    std::error_code error;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const std::size_t slash = exe.rfind('/');
    if (error || slash == std::string::npos) return {};
    return exe.substr(0, slash);
}

void OverrideProgramFolder(std::string folder)
{
    Override() = std::move(folder);
}

std::string MakeFullPath(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name.front() == '/') return name;
    const std::string joined = folder + "/" + name;
    std::string result;
    result.reserve(joined.size());
    for (const char c : joined)
        if (c != '/' || result.empty() || result.back() != '/') result.push_back(c);
    return result;
}

std::string ResolveSoundFile(const std::string& folder, const std::string& name)
{
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (name.empty() || drive || name.front() == '\\') return {};
    std::string portable = name;
    if (name.find('/') == std::string::npos) std::replace(portable.begin(), portable.end(), '\\', '/');
    return MakeFullPath(folder, portable);
}
