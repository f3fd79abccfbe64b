#pragma once
// The text of an INI file, read and edited the way the Windows private-profile functions do
// it, except that an edit rewrites one line and keeps every other byte of the file.
//
// Lines end with CR LF, LF or a lone CR. After trimming blanks, a line is blank, a comment
// (";" first), a section header ("[" ... last "]") or an entry ("key=value", or a bare key).
// Names match without regard to ASCII case; only the first section of a name and the first
// entry of a key in it count. Entries before the first header belong to no section.
// A UTF-8 byte-order mark at the very start belongs to no line (editors on Windows add one);
// edits keep it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class IniText
{
  public:
    IniText() = default;
    explicit IniText(std::string text) : m_strText(std::move(text)) {}

    const std::string& Text() const { return m_strText; }

    // The entry's value, trimmed, exactly as it stands; nullopt when the section or key is
    // missing or the key has no "=".
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;

    // The section's entries in file order as the platform hands them out: each "key=value"
    // (or the bare key), cut at a zero byte of its own, followed by a zero, then one more
    // zero. Comments, blank lines and entries that a zero byte leaves empty are left out. When the entries
    // need more than nMaxBytes, the text is cut so that it still ends in two zeros within nMaxBytes. Empty
    // when the section is missing or nMaxBytes < 2.
    std::string SectionBuffer(std::string_view section, std::size_t nMaxBytes) const;

    // Sets the key's value: replaces the value in the key's line, or adds "key=value" after
    // the section's last entry, or adds the section with the entry at the end of the text.
    // New lines end like the text's first line (LF in an empty text). False, with the text
    // unchanged, when a name or the value could not be read back as written: a line break or
    // zero byte anywhere, an empty key, "=" in the key or ";" or "[" at its start, "]" in the
    // section name.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);

  private:
    std::string m_strText;
};
