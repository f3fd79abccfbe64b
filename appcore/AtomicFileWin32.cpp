#include "appcore/AtomicFile.h"
#include "appcore/Utf8Path.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

BeforeReplaceHook& Hook()
{
    static BeforeReplaceHook hook;
    return hook;
}

class FileHandle
{
  public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle)
    {
        Close();
        m_handle = handle;
    }
    bool Close()
    {
        const bool ok = !IsOpen() || ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return ok;
    }

  private:
    HANDLE m_handle;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A settings file is a plain file: no folder, and not too large.
bool IsSettingsFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const ULONGLONG size = (ULONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return size <= kMaxSettingsFileBytes;
}

// The file a symbolic link ends at, so that a write replaces it rather than the link; the
// path itself when it is no link or names no file yet. Windows follows the whole chain on
// opening and names the file it reached. nullopt for a dangling link (its target is not
// followed here) or a path that cannot be opened.
std::optional<std::wstring> ResolveLinks(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional(path) : std::nullopt;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    const FileHandle file(
        ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return std::nullopt;
    std::wstring target(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(file.Get(), target.data(), static_cast<DWORD>(target.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= target.size()) return std::nullopt;
    target.resize(n);
    return target;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const FileHandle file(::CreateFileW(Utf8Path(path).wstring().c_str(), GENERIC_READ, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen() || !IsSettingsFile(file.Get())) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buffer, n);
        if (bytes.size() > kMaxSettingsFileBytes) return std::nullopt; // grew while we read it
    }
}

bool WriteFileAtomically(const std::string& linkOrPath, std::string_view bytes)
{
    const std::optional<std::wstring> resolved = ResolveLinks(Utf8Path(linkOrPath).wstring());
    if (!resolved) return false;
    const std::wstring& path = *resolved;
    {
        const FileHandle existing(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (existing.IsOpen() ? !IsSettingsFile(existing.Get()) : ::GetLastError() != ERROR_FILE_NOT_FOUND)
            return false;
    }

    static std::atomic<unsigned> counter{0};
    std::wstring tempPath;
    FileHandle temp(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !temp.IsOpen(); ++attempt) {
        tempPath =
            path + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
        temp.Reset(::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!temp.IsOpen() && ::GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (!temp.IsOpen()) return false;
    bool ok = WriteAll(temp.Get(), bytes) && ::FlushFileBuffers(temp.Get());
    ok = temp.Close() && ok;
    if (ok && Hook()) ok = Hook()(Utf8String(tempPath));
    // One rename within the folder: the old file or the new one, never a mix. Write-through
    // makes the new name durable before the call returns.
    ok = ok &&
         ::MoveFileExW(tempPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) ::DeleteFileW(tempPath.c_str());
    return ok;
}

void SetBeforeReplaceHook(BeforeReplaceHook hook)
{
    Hook() = std::move(hook);
}
