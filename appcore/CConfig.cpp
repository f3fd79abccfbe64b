/*
 * Reads and writes settings as INI text, one whole-file pass per call. Each getter loads the file
 * through Load, which treats a missing file as empty and an unreadable one as nullopt, then finds
 * the value with IniText and shapes it. FindString cuts the value at a zero byte, drops one pair
 * of enclosing quotes and caps the length. The writers load the file, apply every entry with
 * AsValue quoting so that FindString returns the same text, and replace the file once. Apart from
 * the path chosen at construction, no state is kept.
 */
#include "appcore/CConfig.h"

#include "appcore/AtomicFile.h"
#include "appcore/IniText.h"
#include "appcore/ProgramFolder.h"
#include "appcore/SystemFolders.h"
#include "appcore/Utf8Path.h"

#include <climits>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* kIniName = "Glimmerhob.ini";

// A missing file reads as an empty one.
std::optional<IniText> Load(const std::string& path)
{
    std::error_code error;
    // exists() with an error code returns false when the check itself fails, so that case also
    // reads as an empty file.
    if (!std::filesystem::exists(Utf8Path(path), error)) return IniText();
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return IniText(std::move(*bytes));
}

std::optional<std::string> FindString(const std::string& path, std::string_view section, std::string_view key)
{
    const std::optional<IniText> ini = Load(path);
    if (!ini) return std::nullopt;
    const std::optional<std::string_view> value = ini->FindValue(section, key);
    if (!value) return std::nullopt;
    std::string_view text = *value;
    // With no zero byte, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    // For example "a b" in quotes becomes a b, while a lone quote character (size 1) stays as it
    // is.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text.substr(0, CConfig::kMaxStringChars));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The value that FindString reads back as exactly this text. Reading trims blanks and drops
// one pair of enclosing quotes, so text with a blank at either end or enclosed in quotes goes
// inside one more pair; any other text is written as it is, as the file has always held it.
std::string AsValue(std::string_view text)
{
    // For example, " x" is written as " x" inside one more pair of quotes. IniText's trimming
    // keeps the inner blank, and FindString removes only the outer pair.
    const bool bBlankEnd = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
    const bool bEnclosed =
        text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
    if (!bBlankEnd && !bEnclosed) return std::string(text);
    return std::string("\"").append(text).append("\"");
}

int ParseLeadingInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stopping just past INT_MAX + 1 keeps the long long from overflowing; any further digits
        // cannot change the saturated result.
        if (magnitude > 1LL + INT_MAX) break; // saturated either way
    }
    // "-2147483648" gives a magnitude of exactly INT_MAX + 1, which negates to INT_MIN;
    // "99999999999" saturates to INT_MAX.
    if (negative) return magnitude > 1LL + INT_MAX ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

} // namespace

CConfig::CConfig() : m_strPath(FindIniPath()) {}

std::string CConfig::FindIniPath()
{
    const std::string folder = GetProgramFolder();
    if (!folder.empty()) {
        const std::string path = MakeFullPath(folder, kIniName);
        std::error_code error;
        // A file that already exists is used even when the folder is read-only.
        if (std::filesystem::exists(Utf8Path(path), error) || CanCreateFilesIn(folder)) return path;
    }
    const std::string user = UserSettingsFolder();
    return MakeFullPath(user.empty() ? folder : user, kIniName);
}

int CConfig::GetInt(std::string_view section, std::string_view key, int nDefault) const
{
    const std::optional<std::string> text = FindString(m_strPath, section, key);
    // A value with no leading digits, such as "abc", gives 0 rather than the default.
    if (!text || text->empty()) return nDefault;
    return ParseLeadingInt(*text);
}

std::string CConfig::GetString(std::string_view section, std::string_view key,
                               std::string_view strDefault) const
{
    // The private-profile functions drop a default's trailing spaces (not tabs); callers
    // written against them may pad a default.
    const std::size_t last = strDefault.find_last_not_of(' ');
    // For example "ab  " becomes "ab", and a default made only of spaces becomes empty.
    strDefault = strDefault.substr(0, last == std::string_view::npos ? 0 : last + 1);
    return FindString(m_strPath, section, key).value_or(std::string(strDefault));
}

int CConfig::GetSection(std::string_view section, std::vector<std::string>& keys,
                        std::vector<std::string>& values) const
{
    keys.clear();
    values.clear();
    const std::optional<IniText> ini = Load(m_strPath);
    // An unreadable file gives an empty buffer, so both lists stay empty and the result is 0.
    const std::string buffer = ini ? ini->SectionBuffer(section, kMaxSectionBytes) : std::string();
    // Consecutive zero-terminated entries; an empty one ends them.
    for (std::size_t pos = 0; pos < buffer.size() && buffer[pos] != '\0';) {
        // SectionBuffer ends each entry with a zero and adds one more when the section exists, so
        // the loop stops on that final empty entry.
        const std::size_t end = buffer.find('\0', pos);
        const std::string_view entry = std::string_view(buffer).substr(pos, end - pos);
        const std::size_t eq = entry.find('=');
        keys.emplace_back(entry.substr(0, eq));
        values.emplace_back(eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1));
        pos = end + 1;
    }
    keys.shrink_to_fit();
    values.shrink_to_fit();
    return static_cast<int>(keys.size());
}

bool CConfig::WriteString(std::string_view section, std::string_view key, std::string_view text) const
{
    return WriteStrings(section, {{key, std::string(text)}});
}

bool CConfig::WriteInt(std::string_view section, std::string_view key, int value) const
{
    return WriteString(section, key, std::to_string(value));
}

bool CConfig::WriteStrings(std::string_view section, const std::vector<Entry>& entries) const
{
    std::optional<IniText> ini = Load(m_strPath);
    if (!ini) return false;
    bool bAll = true;
    bool bAny = false;
    for (const Entry& entry : entries) {
        const bool bSet = ini->SetValue(section, entry.key, AsValue(entry.text));
        bAll = bAll && bSet;
        bAny = bAny || bSet;
    }
    // An empty entry list returns true without touching the file; if no entry could be set, the
    // result is false and nothing is written.
    if (!bAny) return bAll; // nothing to write
    std::error_code error;
    const std::filesystem::path folder = Utf8Path(m_strPath).parent_path();
    // The folder is created so that a first write into a new settings folder can succeed. A
    // failure here is ignored, and the write below then fails.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    // Entries that were set are still written even when another entry was rejected.
    return WriteFileAtomically(m_strPath, ini->Text()) && bAll;
}
