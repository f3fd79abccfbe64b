/*
 * Finds the support library, loads it at most once per path, and calls its entry points by name.
 * Load searches either the one path given or the search paths, and m_bTried remembers that it
 * tried. Each public call resolves its entry through Resolve, which loads on first use, and does
 * nothing when the library or the entry is missing. SetPath clears the attempt so that the next
 * call loads again.
 */
#include "app/SupportLibrary.h"

#include "appcore/ProgramFolder.h"
#include "support/QuorrelSupport.h"

#include <QFileInfo>
#include <QLibrary>

#include <cstdint>

namespace {

using VoidEntry = decltype(&::Forum);
using BugReportEntry = decltype(&::BugReport);

} // namespace

SupportLibrary::SupportLibrary() = default;

SupportLibrary::SupportLibrary(std::string path) : m_strPath(std::move(path)) {}

SupportLibrary::~SupportLibrary() = default;

void SupportLibrary::SetPath(std::string path)
{
    // Never unloaded: the library may have left something behind (a timer, a window) whose
    // code must stay.
    m_pLibrary.reset();
    m_strPath = std::move(path);
    // Clearing the flag makes the next Load search again under the new path.
    m_bTried = false;
}

std::vector<std::string> SupportLibrary::SearchPaths(const std::string& programFolder)
{
    // With no program folder there is nothing to search, so Load fails.
    if (programFolder.empty()) return {};
    return {MakeFullPath(programFolder, kFileName),
            MakeFullPath(programFolder, std::string("../lib/quorrel/") + kFileName)};
}

bool SupportLibrary::Load()
{
    // A failure is remembered as well: a missing library is not looked for again until SetPath.
    if (m_bTried) return m_pLibrary != nullptr;
    m_bTried = true;
    // A path that was set is tried alone, with no fall-back to the search paths.
    const std::vector<std::string> paths =
        m_strPath.empty() ? SearchPaths(GetProgramFolder()) : std::vector<std::string>{m_strPath};
    for (const std::string& path : paths) {
        const QString file = QString::fromStdString(path);
        // Only an existing file: QLibrary would otherwise try other names and the system's
        // library path, and load whatever it finds there.
        if (!QFileInfo(file).isFile()) continue;
        auto library = std::make_unique<QLibrary>(QFileInfo(file).absoluteFilePath());
        // A file that exists but fails to load passes on to the next candidate.
        if (library->load()) {
            m_pLibrary = std::move(library);
            return true;
        }
    }
    return false;
}

std::string SupportLibrary::LoadedPath() const
{
    return m_pLibrary ? m_pLibrary->fileName().toStdString() : std::string();
}

QFunctionPointer SupportLibrary::Resolve(const char* name)
{
    return Load() ? m_pLibrary->resolve(name) : nullptr;
}

void SupportLibrary::Forum()
{
    if (auto entry = reinterpret_cast<VoidEntry>(Resolve("Forum"))) entry();
}

void SupportLibrary::HelpFile()
{
    if (auto entry = reinterpret_cast<VoidEntry>(Resolve("HelpFile"))) entry();
}

void SupportLibrary::RequestAFeature()
{
    if (auto entry = reinterpret_cast<VoidEntry>(Resolve("RequestAFeature"))) entry();
}

void SupportLibrary::BugReport(const char* origin, WindowId window)
{
    if (auto entry = reinterpret_cast<BugReportEntry>(Resolve("BugReport")))
        entry(origin, static_cast<std::uint64_t>(window));
}
