/*
 * Tests IniText, which holds the text of an INI file in memory, looks up values, edits one line at
 * a time and builds a section buffer of zero-terminated entries. Each test builds IniText from a
 * string and calls FindValue, SetValue or SectionBuffer. It then compares Text() or the result
 * with exact bytes, so line endings, spacing and zero bytes are all part of what is checked. Bytes
 * and Trim build expected values.
 */
#include "appcore/IniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A string literal with its zero bytes.
template <std::size_t N> std::string Bytes(const char (&text)[N])
{
    // N counts the literal's terminating zero, so N - 1 keeps embedded zero bytes but drops that
    // last one: Bytes("a\0") is two bytes.
    return std::string(text, N - 1);
}

// Trims spaces only, matching how read values come back. On "  " the first erase empties the
// string, and the second, with npos + 1 wrapping to 0, does nothing.
std::string Trim(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Mixes CR LF, LF, a lone CR and a final line without a break. It also holds an entry before any
// header and a second [OPTIONS] section.
const std::string kFile = "; settings\r\n"
                          "stray=before any section\r\n"
                          "[Options]\r\n"
                          "  PlaySpeed = 50  \r\n"
                          ";PlayTime=3\r\n"
                          "Bare\r\n"
                          "Empty=\r\n"
                          "Url=http://x/?a=b\r\n"
                          "[ Spaced ]\n"
                          "k=v\n"
                          "[OPTIONS]\n"
                          "Late=1\n"
                          "[Last]\r"
                          "z=\"quoted\"";

TEST(IniTextTest, FindValue)
{
    const IniText ini(kFile);
    struct Case
    {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Options", "PlaySpeed", "50"},         // blanks around name and value trimmed
        {"options", "PLAYSPEED", "50"},         // letter case ignored
        {" Options ", " PlaySpeed ", "50"},     // argument blanks ignored
        {"Options", "Url", "http://x/?a=b"},    // "=" after the first belongs to the value
        {"Options", "Empty", ""},               //
        {"Options", "Bare", std::nullopt},      // no "=": no value
        {"Options", ";PlayTime", std::nullopt}, // a comment is no entry
        {"Options", "PlayTime", std::nullopt},  //
        {"Options", "Late", std::nullopt},      // a later section of the same name is never read
        {"Options", "k", std::nullopt},         // keys of the next section
        {"Spaced", "k", "v"},                   //
        {"Last", "z", "\"quoted\""},            // quotes are the caller's business; lone CR ends lines
        {"", "stray", std::nullopt},            // before the first header
        {"Missing", "PlaySpeed", std::nullopt}, //
        {"Options", "", std::nullopt},          //
    };
    for (const Case& c : cases) {
        const std::optional<std::string_view> value = ini.FindValue(c.section, c.key);
        EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST(IniTextTest, SetValueEditsOneLine)
{
    struct Case
    {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // Each case checks the exact text after the edit. An existing line keeps its indentation and
    // ending and only its value changes. A new key goes after the section's last entry, before
    // blank and comment lines.
    const Case cases[] = {
        {"new file", "", "OPTIONS", "a", "1", "[OPTIONS]\na=1\n"},
        {"replace keeps spacing and CR LF", "[S]\r\n  a = 50  \r\nb=2\r\n", "s", "A", "200",
         "[S]\r\n  a = 200\r\nb=2\r\n"},
        {"a value with its own leading blanks replaces the file's", "[S]\na =  5\n", "S", "a", " 7",
         "[S]\na = 7\n"},
        {"replace an empty value", "[S]\na=\n", "S", "a", "7", "[S]\na=7\n"},
        {"replace with nothing", "[S]\na=5\n", "S", "a", "", "[S]\na=\n"},
        {"bare key gets its value", "[S]\r\n Bare \r\n", "S", "bare", "x", "[S]\r\n Bare=x\r\n"},
        {"new key after the last entry, before blanks and comments", "[S]\na=1\n\n; note\n[T]\n", "S", "b",
         "2", "[S]\na=1\nb=2\n\n; note\n[T]\n"},
        {"new key directly under an empty section", "[S]\n[T]\n", "S", "b", "2", "[S]\nb=2\n[T]\n"},
        {"new section at the end in the file's line ending", "; c\r\n[S]\r\na=1\r\n", "T", "b", "2",
         "; c\r\n[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        {"lone CR ending", "[S]\ra=1\r", "S", "b", "2", "[S]\ra=1\rb=2\r"},
        {"last line without a break", "[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"},
        {"header as the last line without a break", "x=1\n[S]", "S", "b", "2", "x=1\n[S]\nb=2\n"},
        {"only the first section of a name", "[S]\na=1\n[S]\nb=2\n", "S", "b", "3",
         "[S]\na=1\nb=3\n[S]\nb=2\n"},
        {"value kept as given", "", "S", "k", " \"q\" ;x= ", "[S]\nk= \"q\" ;x= \n"},
        {"NUL bytes elsewhere survive", Bytes("[S]\na=\0\nz\0=1\n"), "S", "b", "2",
         Bytes("[S]\na=\0\nz\0=1\nb=2\n")},
        {"byte-order mark: the first section is found, the mark kept", "\xEF\xBB\xBF[S]\r\na=1\r\n", "S", "a",
         "2", "\xEF\xBB\xBF[S]\r\na=2\r\n"},
        {"byte-order mark alone is an empty file", "\xEF\xBB\xBF", "S", "a", "1", "\xEF\xBB\xBF[S]\na=1\n"},
        {"byte-order mark elsewhere is text", "[S]\n\xEF\xBB\xBF[T]\n", "T", "a", "1",
         "[S]\n\xEF\xBB\xBF[T]\n[T]\na=1\n"},
    };
    for (const Case& c : cases) {
        IniText ini(c.before);
        EXPECT_TRUE(ini.SetValue(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(ini.Text(), c.after) << c.name;
        // The written value must read back as FindValue trims it: " 7" comes back as "7".
        EXPECT_EQ(ini.FindValue(c.section, c.key).value_or("<none>"), Trim(c.value)) << c.name;
    }
}

TEST(IniTextTest, SetValueRefusesWhatWouldNotReadBack)
{
    struct Case
    {
        std::string section, key, value;
    };
    // Each case holds a line break or zero byte somewhere, a section with ']', or a key that is
    // blank, holds '=', or starts with ';' or '['. All of these would read back differently.
    const Case cases[] = {
        {"S", "a", "x\ny=1"}, {"S", "a", "x\r"}, {"S", "a", std::string("x\0y", 3)},
        {"S\n[T", "a", "1"},  {"S]", "a", "1"},  {"S", "a\nb", "1"},
        {"S", "", "1"},       {"S", "  ", "1"},  {"S", "a=b", "1"},
        {"S", ";a", "1"},     {"S", "[a]", "1"},
    };
    const std::string before = "[S]\na=1\n";
    for (const Case& c : cases) {
        IniText ini(before);
        EXPECT_FALSE(ini.SetValue(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
        EXPECT_EQ(ini.Text(), before);
    }
}

TEST(IniTextTest, SectionBuffer)
{
    const IniText ini("[R]\n; comment\nOne=http://a/?x=1\n\n  Two  \nThree = 3 \n[S]\nq=1\n");
    // Entries come back as "key=value" with blanks trimmed, each ending in a zero. Comments and
    // blank lines are skipped, a bare key is listed alone, and one extra zero closes the list. An
    // empty section gives a single zero and a missing one an empty string.
    EXPECT_EQ(ini.SectionBuffer("r", 1000), Bytes("One=http://a/?x=1\0Two\0Three=3\0\0"));
    EXPECT_EQ(ini.SectionBuffer("S", 1000), Bytes("q=1\0\0"));
    EXPECT_EQ(IniText("[E]\n").SectionBuffer("E", 1000), Bytes("\0"));
    EXPECT_EQ(ini.SectionBuffer("missing", 1000), "");
    EXPECT_EQ(IniText("\xEF\xBB\xBF[R]\nk=v\n").SectionBuffer("R", 1000), Bytes("k=v\0\0"));

    // Cut to the buffer: always two zeros at the end, never more than the limit.
    const std::string full = ini.SectionBuffer("R", 1000);
    // Tries every limit up to one past the full size. Below 2 nothing fits. Otherwise the cut fits
    // the limit, ends in zeros, and everything before those zeros is a prefix of the full buffer.
    for (std::size_t limit = 0; limit <= full.size() + 1; ++limit) {
        const std::string cut = ini.SectionBuffer("R", limit);
        if (limit < 2) {
            EXPECT_EQ(cut, "");
            continue;
        }
        ASSERT_LE(cut.size(), limit);
        ASSERT_GE(cut.size(), 1u);
        const std::size_t body = cut.size() >= 2 ? cut.size() - 2 : 0;
        EXPECT_EQ(cut.substr(body), std::string(cut.size() - body, '\0')) << limit;
        EXPECT_EQ(full.compare(0, body, cut, 0, body), 0) << limit;
    }
}

TEST(IniTextTest, HugeAndBinaryText)
{
    const std::string megabyte(1 << 20, 'v');
    std::string binary;
    // A block of arbitrary byte values placed before the section.
    for (int i = 0; i < 4096; ++i)
        binary.push_back(static_cast<char>(i * 37 % 256));
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected; // FindValue("S", "k")
    };
    const Case cases[] = {
        {"megabyte value without a final break", "[S]\nk=" + megabyte, megabyte},
        {"megabyte line before the section", megabyte + "\n[S]\nk=1", "1"},
        {"binary before the section", binary + "\n[S]\nk=2\n", "2"},
    };
    for (const Case& c : cases) {
        IniText ini(c.text);
        EXPECT_EQ(ini.FindValue("S", "k").value_or("<none>"), c.expected) << c.name;
        ASSERT_TRUE(ini.SetValue("S", "k", "3")) << c.name;
        // Only the value changes. In the first case the text is 6 + 2^20 bytes and the old value
        // 2^20, so the new size is 7.
        EXPECT_EQ(ini.Text().size(), c.text.size() - c.expected.size() + 1)
            << c.name; // only the value changed
        EXPECT_EQ(ini.FindValue("S", "k").value_or("<none>"), "3") << c.name;
    }
}

} // namespace
