#pragma once
// Names of files are UTF-8 inside the program. std::filesystem::path turns them into what the
// system's calls take: the bytes as they are on Linux, UTF-16 on Windows (path::wstring).
#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path Utf8Path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8String(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}
