#pragma once
// The support library: web site, instructions, feature request and bug report, loaded at run
// time from next to the program or from <program folder>/../lib/quorrel (the installed
// layout). Without it, or without one of its entry points, that call does nothing.
#include "platform/Desktop.h"

#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

class QLibrary;

class SupportLibrary
{
  public:
    // The library's file name.
    static constexpr const char* kFileName = "libquorrel-support.so";

    // Looks in the usual places on first use.
    SupportLibrary();
    // Loads exactly `path` on first use.
    explicit SupportLibrary(std::string path);
    ~SupportLibrary();
    SupportLibrary(const SupportLibrary&) = delete;
    SupportLibrary& operator=(const SupportLibrary&) = delete;

    // From now on uses `path` instead (empty: the usual places again), loaded on the next
    // call; a library already loaded is no longer called (it stays mapped).
    void SetPath(std::string path);

    // Where the library is looked for, first match wins.
    static std::vector<std::string> SearchPaths(const std::string& programFolder);

    // Loads the library if that has not been tried yet; whether it is loaded.
    bool Load();
    // The file loaded, or empty.
    std::string LoadedPath() const;

    void Forum();
    void HelpFile();
    void RequestAFeature();
    void BugReport(const char* origin, WindowId window);

  private:
    // The entry point `name`, or null.
    QFunctionPointer Resolve(const char* name);

    std::string m_strPath; // empty: the search paths
    std::unique_ptr<QLibrary> m_pLibrary;
    bool m_bTried = false;
};
