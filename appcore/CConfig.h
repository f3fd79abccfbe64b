#pragma once
// The settings file "Glimmerhob.ini", read and written one key at a time with the behaviour
// of the Windows private-profile functions. Nothing is cached: every call opens the file.
#include <string>
#include <string_view>
#include <vector>

class CConfig
{
  public:
    // The longest text GetString answers, and the most section text GetSection reads.
    static constexpr std::size_t kMaxStringChars = 32766;
    static constexpr std::size_t kMaxSectionBytes = 32767;

    // Uses the file next to the program when it is there or that folder is writable,
    // otherwise the one in the user's configuration folder. No file access beyond that test.
    CConfig();
    explicit CConfig(std::string path) : m_strPath(std::move(path)) {}
    virtual ~CConfig() = default;

    const std::string& GetPath() const { return m_strPath; }

    // The key's leading decimal integer (blanks, a sign, digits; anything else ends it; no
    // digits give 0; out of range saturates). nDefault when the key is missing or empty.
    int GetInt(std::string_view section, std::string_view key, int nDefault) const;
    // The key's value, trimmed, without one pair of enclosing quotes, cut at a zero byte and
    // at kMaxStringChars. strDefault, without its trailing spaces, when the file, section or
    // key is missing.
    std::string GetString(std::string_view section, std::string_view key, std::string_view strDefault) const;
    // Empties both lists, then fills them with the section's keys and values in file order
    // (an entry without "=" gives an empty value; a zero byte ends an entry). Returns the
    // number of keys.
    int GetSection(std::string_view section, std::vector<std::string>& keys,
                   std::vector<std::string>& values) const;

    // Create the file, section or key as needed and replace the file in one step. False when
    // the file cannot be read or written, or the names or text do not fit one line. GetString
    // gives the text back unchanged: text with a blank at either end or enclosed in quotes is
    // written inside one more pair of double quotes, any other text as it is.
    bool WriteString(std::string_view section, std::string_view key, std::string_view text) const;
    bool WriteInt(std::string_view section, std::string_view key, int value) const;

    // Several keys of one section set in order as WriteString would, with the file replaced
    // once. A key that cannot be written is skipped and makes the result false.
    struct Entry
    {
        std::string_view key;
        std::string text;
    };
    bool WriteStrings(std::string_view section, const std::vector<Entry>& entries) const;

    // Where a CConfig() keeps its file.
    static std::string FindIniPath();

  private:
    std::string m_strPath;
};
