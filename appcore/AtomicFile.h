#pragma once
// Whole-file reads and writes for small settings files. A write never leaves a half-written
// file behind: the new bytes go to a temporary file in the same folder, are flushed to disk,
// and only then take the target's name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Files above this size are not settings files; they are neither read nor replaced.
inline constexpr std::size_t kMaxSettingsFileBytes = 16u << 20;

// The file's bytes; nullopt when it is missing, unreadable, not a regular file or too large.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces (or creates) the file with the bytes, keeping an existing file's permissions
// (on Windows the new file takes its folder's access list, as a file made there does).
// False when any step fails; the old file is then untouched and no temporary file remains.
// A symbolic link (or a chain of them) stays: the file it ends at is replaced, from a
// temporary file in that file's folder. A dangling link's file is created when its folder
// exists (on Linux; Windows refuses the write); no folder is made for it.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Test seam: called with the temporary file's path once it is written and synced, just
// before it replaces the target. Returning false abandons the write at that point.
using BeforeReplaceHook = std::function<bool(const std::string& tempPath)>;
void SetBeforeReplaceHook(BeforeReplaceHook hook);
