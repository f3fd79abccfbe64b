#include "appcore/IniText.h"

#include <algorithm>

namespace {

enum class LineKind { Blank, Comment, Section, Entry };

struct IniLine
{
    std::size_t begin = 0;
    std::size_t contentEnd = 0; // where the line break starts
    std::size_t end = 0;        // past the line break
    LineKind kind = LineKind::Blank;
    std::string_view name;      // section name or key, trimmed
    std::string_view value;     // entry value, trimmed
    std::size_t nameEnd = 0;    // offset just past the trimmed name
    std::size_t equalsEnd = 0;  // offset just past the "="
    std::size_t valueBegin = 0; // offset of the value's first character (or contentEnd)
    bool bHasEquals = false;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool HasLineBreakOrZero(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Where the first line starts: past a leading UTF-8 byte-order mark, which would otherwise
// make the first header or key unreadable.
std::size_t FirstLineBegin(std::string_view text)
{
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

IniLine ReadLine(std::string_view text, std::size_t pos)
{
    IniLine line;
    line.begin = pos;
    std::size_t i = pos;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        ++i;
    line.contentEnd = i;
    if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    line.end = i;

    const std::string_view content = Trim(text.substr(pos, line.contentEnd - pos));
    const auto offsetOf = [&](std::string_view part) {
        return static_cast<std::size_t>(part.data() - text.data()) + part.size();
    };
    if (content.empty()) return line;
    if (content.front() == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    const std::size_t close = content.rfind(']');
    if (content.front() == '[' && close != std::string_view::npos) {
        line.kind = LineKind::Section;
        line.name = Trim(content.substr(1, close - 1));
        return line;
    }
    line.kind = LineKind::Entry;
    const std::size_t eq = content.find('=');
    line.name = Trim(content.substr(0, eq));
    line.nameEnd = offsetOf(line.name);
    if (eq != std::string_view::npos) {
        line.bHasEquals = true;
        line.equalsEnd = static_cast<std::size_t>(content.data() - text.data()) + eq + 1;
        line.value = Trim(content.substr(eq + 1));
        line.valueBegin = line.value.empty() ? line.contentEnd : offsetOf(line.value) - line.value.size();
    }
    return line;
}

// Where a key of a section stands, or where it would go.
struct Place
{
    bool bSection = false;
    std::size_t insertAt = 0; // past the section's header or its last entry
    std::optional<IniLine> entry;
};

Place Locate(std::string_view text, std::string_view section, std::string_view key)
{
    Place place;
    bool inSection = false;
    for (std::size_t pos = FirstLineBegin(text); pos < text.size();) {
        const IniLine line = ReadLine(text, pos);
        pos = line.end;
        if (line.kind == LineKind::Section) {
            if (inSection) break; // later sections of the same name are never read
            inSection = EqualNoCase(line.name, section);
            if (inSection) {
                place.bSection = true;
                place.insertAt = line.end;
            }
        } else if (inSection && line.kind == LineKind::Entry) {
            if (!key.empty() && EqualNoCase(line.name, key)) {
                place.entry = line;
                break;
            }
            place.insertAt = line.end;
        }
    }
    return place;
}

std::string_view FirstLineBreak(std::string_view text)
{
    const std::size_t i = text.find_first_of("\r\n");
    if (i == std::string_view::npos) return "\n";
    if (text[i] == '\r') return text.substr(i, 2) == "\r\n" ? "\r\n" : "\r";
    return "\n";
}

} // namespace

std::optional<std::string_view> IniText::FindValue(std::string_view section, std::string_view key) const
{
    const Place place = Locate(m_strText, Trim(section), Trim(key));
    if (!place.entry || !place.entry->bHasEquals) return std::nullopt;
    return place.entry->value;
}

std::string IniText::SectionBuffer(std::string_view section, std::size_t nMaxBytes) const
{
    std::string out;
    if (nMaxBytes < 2) return out;
    const std::string_view text = m_strText;
    section = Trim(section);
    bool inSection = false;
    bool found = false;
    for (std::size_t pos = FirstLineBegin(text); pos < text.size();) {
        const IniLine line = ReadLine(text, pos);
        pos = line.end;
        if (line.kind == LineKind::Section) {
            if (inSection) break;
            inSection = EqualNoCase(line.name, section);
            found = found || inSection;
        } else if (inSection && line.kind == LineKind::Entry) {
            if (out.size() + 2 >= nMaxBytes) break;
            std::string entry(line.name);
            if (line.bHasEquals) entry.append("=").append(line.value);
            // A zero ends the entry, as it ends a value read alone; an empty entry would end
            // the list for whoever reads the buffer, so it is left out.
            entry.resize(std::min(entry.size(), entry.find('\0')));
            if (entry.empty()) continue;
            const std::size_t room = nMaxBytes - 2 - out.size();
            out.append(entry, 0, std::min(room, entry.size())).push_back('\0');
            if (entry.size() > room) break;
        }
    }
    if (found) out.push_back('\0');
    return out;
}

bool IniText::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    if (HasLineBreakOrZero(section) || HasLineBreakOrZero(key) || HasLineBreakOrZero(value)) return false;
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
        return false;
    if (section.find(']') != std::string_view::npos) return false;

    const std::string eol(FirstLineBreak(m_strText));
    const Place place = Locate(m_strText, section, key);
    if (place.entry) {
        const IniLine& line = *place.entry;
        if (line.bHasEquals) {
            // Blanks after "=" stay as the file had them, unless the value brings its own.
            const std::size_t from =
                (!value.empty() && IsBlank(value.front())) ? line.equalsEnd : line.valueBegin;
            m_strText.replace(from, line.contentEnd - from, value);
        } else
            m_strText.replace(line.nameEnd, line.contentEnd - line.nameEnd, std::string("=").append(value));
        return true;
    }

    const std::size_t at = place.bSection ? place.insertAt : m_strText.size();
    std::string added;
    // A last line without a line break gets one before anything follows it.
    if (at == m_strText.size() && at > FirstLineBegin(m_strText) && m_strText.back() != '\n' &&
        m_strText.back() != '\r')
        added += eol;
    if (!place.bSection) added.append("[").append(section).append("]").append(eol);
    added.append(key).append("=").append(value).append(eol);
    m_strText.insert(at, added);
    return true;
}
