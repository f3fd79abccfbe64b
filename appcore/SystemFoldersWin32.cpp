#include "appcore/SystemFolders.h"

#include "appcore/ProgramFolder.h"
#include "appcore/Utf8Path.h"

#include <windows.h>

#include <string>

std::string ExecutablePath()
{
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) return {};
        if (n < exe.size()) {
            exe.resize(n);
            return Utf8String(exe);
        }
        if (exe.size() >= 32768) return {}; // longer than any Windows path
        exe.resize(exe.size() * 2);         // cut short: ask again with room
    }
}

std::string UserSettingsFolder()
{
    const DWORD size = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (size <= 1) return {};
    std::wstring appData(size, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(L"APPDATA", appData.data(), size);
    if (n == 0 || n >= size) return {};
    appData.resize(n);
    return MakeFullPath(Utf8String(appData), "Quorrel");
}

// The folder's attributes say nothing of its access list (C:\Program Files is not read-only,
// yet closed to users): only making a file there tells. The probe goes when its handle closes.
bool CanCreateFilesIn(const std::string& folder)
{
    const std::wstring probe =
        Utf8Path(MakeFullPath(folder, ".quorrel-probe-" + std::to_string(::GetCurrentProcessId()))).wstring();
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}
