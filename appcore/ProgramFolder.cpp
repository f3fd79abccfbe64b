/*
 * Gives the program's folder from the executable's path, or from a test override when one is set,
 * and joins file names onto a folder. kWindowsNames fixes the naming rules at compile time:
 * backslashes and drive letters count only where the platform's preferred separator is a
 * backslash. ResolveSoundFile turns a settings name that may have been written on Windows into a
 * local name, then hands it to MakeFullPath.
 */
#include "appcore/ProgramFolder.h"

#include "appcore/SystemFolders.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr bool kWindowsNames = std::filesystem::path::preferred_separator == L'\\';
constexpr char kSeparator = kWindowsNames ? '\\' : '/';

// The override lives in a function-local static, which is built on first use; GetProgramFolder and
// OverrideProgramFolder share it.
std::string& Override()
{
    static std::string folder;
    return folder;
}

bool IsSeparator(char c)
{
    return c == '/' || (kWindowsNames && c == '\\');
}

bool HasDrive(const std::string& name)
{
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

} // namespace

std::string GetProgramFolder()
{
    if (!Override().empty()) return Override();
    const std::string exe = ExecutablePath();
    const auto slash = std::find_if(exe.rbegin(), exe.rend(), IsSeparator);
    if (slash == exe.rend()) return {};
    // slash.base() - 1 is the separator itself, so the copy stops just before it: "/opt/q/quorrel"
    // gives "/opt/q".
    return std::string(exe.begin(), slash.base() - 1);
}

void OverrideProgramFolder(std::string folder)
{
    Override() = std::move(folder);
}

std::string MakeFullPath(const std::string& folder, const std::string& name)
{
    if (!name.empty() && (IsSeparator(name.front()) || (kWindowsNames && HasDrive(name)))) return name;
    const std::string joined = folder + kSeparator + name;
    // A network share's leading pair of separators is part of its name.
    const std::size_t keep =
        kWindowsNames && joined.size() >= 2 && IsSeparator(joined[0]) && IsSeparator(joined[1]) ? 2 : 0;
    std::string result = joined.substr(0, keep);
    result.reserve(joined.size());
    // A separator is dropped when the last kept character is one too, so folder "a/" and name "b"
    // join as "a//b" and come out as "a/b". The first separator after the kept share prefix always
    // stays.
    for (std::size_t i = keep; i < joined.size(); ++i)
        if (!IsSeparator(joined[i]) || result.size() <= keep || !IsSeparator(result.back()))
            result.push_back(joined[i]);
    return result;
}

std::string ResolveSoundFile(const std::string& folder, const std::string& name)
{
    if (name.empty()) return {};
    if (kWindowsNames) return MakeFullPath(folder, name);
    // A Windows drive or root name cannot be found here, so there is nothing to play.
    if (HasDrive(name) || name.front() == '\\') return {};
    std::string portable = name;
    // Only a name with no "/" counts as a Windows name: "sub\a.wav" becomes "sub/a.wav", while
    // "x/a\b.wav" keeps its backslash.
    if (name.find('/') == std::string::npos) std::replace(portable.begin(), portable.end(), '\\', '/');
    return MakeFullPath(folder, portable);
}
