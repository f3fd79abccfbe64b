/*
 * Tests CConfig, which reads and writes one INI settings file named by a path. The fixture gives
 * each test a fresh TempFolder and a CConfig bound to Glimmerhob.ini inside it. Tests rewrite that
 * file between calls on the same object, so every read is expected to come from disk.
 * SetBeforeReplaceHook sees the staged temporary file just before it replaces the real one, and
 * tests use it to count replacements or to stop one.
 */
#include "appcore/CConfig.h"
#include "TempFolder.h"
#include "appcore/AtomicFile.h"
#include "appcore/ProgramFolder.h"
#include "appcore/Utf8Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

class CConfigTest : public ::testing::Test
{
  protected:
    // Both settings are process-wide. A hook left installed would count or block writes in the
    // next test, and a stale override would move its default settings file.
    void TearDown() override
    {
        OverrideProgramFolder({});
        SetBeforeReplaceHook({});
    }

    TempFolder m_folder;
    // Members initialize in declaration order, so the folder exists before the path is built from
    // it, and the path is set before m_config takes it.
    std::string m_strPath = m_folder.File("Glimmerhob.ini");
    CConfig m_config{m_strPath};
};

TEST_F(CConfigTest, GetIntReadsLeadingDecimal)
{
    struct Case
    {
        const char* line; // in section [S]
        int expected;     // GetInt("S", "k", -7)
    };
    // Only leading decimal digits after an optional sign count: "k=12abc" gives 12 and "k=3.9"
    // gives 3. A present value with no digits gives 0, not the default. "2147483648" is one past
    // INT_MAX and is clamped to it.
    const Case cases[] = {
        {"k=42", 42},
        {"K = -13 ", -13},
        {"k=+8", 8},
        {"k=12abc", 12},
        {"k=3.9", 3},
        {"k=abc", 0},     // present but not a number
        {"k=-", 0},       //
        {"k=0x1F", 0},    //
        {"k=\"77\"", 77}, // enclosing quotes go first
        {"k=", -7},       // empty: the default
        {"k", -7},        // no "=": the default
        {"other=1", -7},  //
        {"k=2147483647", INT_MAX},
        {"k=2147483648", INT_MAX}, // out of range saturates
        {"k=99999999999999999999999", INT_MAX},
        {"k=-2147483648", INT_MIN},
        {"k=-2147483649", INT_MIN},
        {"k=-99999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        // The header is written as [s] but read as "S", so section names must match regardless of
        // letter case. The same m_config sees each new file content.
        TempFolder::Write(m_strPath, std::string("[s]\n") + c.line + "\n");
        EXPECT_EQ(m_config.GetInt("S", "k", -7), c.expected) << c.line;
    }
}

TEST_F(CConfigTest, MissingFileSectionOrKeyGivesDefaults)
{
    EXPECT_EQ(m_config.GetInt("S", "k", 5), 5);
    EXPECT_EQ(m_config.GetString("S", "k", "dflt"), "dflt");
    TempFolder::Write(m_strPath, "[T]\nk=1\n");
    EXPECT_EQ(m_config.GetInt("S", "k", 5), 5);
    EXPECT_EQ(m_config.GetInt("T", "j", 5), 5);
    // The listing holds only the file written above, so the failed lookups left no new or
    // temporary file.
    EXPECT_EQ(m_folder.Listing(), "Glimmerhob.ini "); // reads never write

    // Something that is not a readable file reads as missing.
    const CConfig folderAsFile(m_folder.Path());
    EXPECT_EQ(folderAsFile.GetString("T", "k", "dflt"), "dflt");
}

// A default loses only its trailing spaces, and only when the key is absent.
TEST_F(CConfigTest, DefaultLosesTrailingSpaces)
{
    TempFolder::Write(m_strPath, "[OPTIONS]\nPlaySpeed=1\nEmpty=\n");
    struct Case
    {
        const char* key;
        const char* strDefault;
        const char* expected;
    };
    const Case cases[] = {
        {"SoundFile", "Brindlecote.wav  ", "Brindlecote.wav"},
        {"SoundFile", "  a b  ", "  a b"}, // leading spaces stay
        {"SoundFile", "a\t", "a\t"},       // so do tabs
        {"SoundFile", "   ", ""},
        {"Empty", "dflt  ", ""}, // a key that is there is not a default
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_config.GetString("OPTIONS", c.key, c.strDefault), c.expected) << c.strDefault;
}

TEST_F(CConfigTest, GetStringShapesTheValue)
{
    const std::string longValue(CConfig::kMaxStringChars + 10, 'x');
    // The explicit length 8 keeps the zero byte inside "nul=g\0h\n". The expected "g" shows that
    // the zero ends the value.
    TempFolder::Write(m_strPath, "[S]\n"
                                 "double=\"a b\"\n"
                                 "single=' c '\n"
                                 "mixed=\"d'\n"
                                 "lone=\"\n"
                                 "inner=e\"f\"\n"
                                 "long=" +
                                     longValue + "\n" + std::string("nul=g\0h\n", 8));
    struct Case
    {
        const char* key;
        std::string expected;
    };
    // One pair of matching quotes around the whole value is removed. Mismatched, lone or inner
    // quotes stay, and "long" is cut to kMaxStringChars.
    const Case cases[] = {
        {"double", "a b"}, {"single", " c "},   {"mixed", "\"d'"},
        {"lone", "\""},    {"inner", "e\"f\""}, {"long", longValue.substr(0, CConfig::kMaxStringChars)},
        {"nul", "g"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_config.GetString("s", c.key, "-"), c.expected) << c.key;
}

TEST_F(CConfigTest, GetSectionListsRooms)
{
    TempFolder::Write(m_strPath, "[ZentavaRooms]\r\n"
                                 "Lobby=https://example.org/play?room=1&x=y\r\n"
                                 "; Closed=https://old\r\n"
                                 "\r\n"
                                 "Caption only\r\n"
                                 " Spaced = https://s \r\n"
                                 "[Next]\r\n"
                                 "n=1\r\n");
    // Both vectors start with stale, unequal content, which GetSection must replace rather than
    // append to.
    std::vector<std::string> keys{"stale"}, values{"stale", "x"};
    // The lowercase name still finds [ZentavaRooms]. The comment and blank lines are skipped, a
    // line without "=" counts with an empty value, blanks are trimmed, and [Next] ends the
    // section, giving three entries.
    ASSERT_EQ(m_config.GetSection("zentavarooms", keys, values), 3);
    EXPECT_EQ(keys, (std::vector<std::string>{"Lobby", "Caption only", "Spaced"}));
    EXPECT_EQ(values, (std::vector<std::string>{"https://example.org/play?room=1&x=y", "", "https://s"}));

    // A zero byte ends its entry, as it ends a value that GetString reads.
    TempFolder::Write(m_strPath, std::string("[R]\nA=x\0B=y\nC\0=z\n\0D=w\nE=v\n", 26));
    ASSERT_EQ(m_config.GetSection("R", keys, values), 3);
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "C", "E"}));
    EXPECT_EQ(values, (std::vector<std::string>{"x", "", "v"}));
    EXPECT_EQ(m_config.GetString("R", "A", "-"), "x");

    for (const char* missing : {"Empty", "Nowhere"}) {
        TempFolder::Write(m_strPath, "[Empty]\n\n; nothing\n");
        EXPECT_EQ(m_config.GetSection(missing, keys, values), 0) << missing;
        EXPECT_TRUE(keys.empty() && values.empty());
    }
}

TEST_F(CConfigTest, ByteOrderMarkHidesNoSection)
{
    // Editors on Windows start the file with a UTF-8 byte-order mark.
    TempFolder::Write(m_strPath, "\xEF\xBB\xBF[ZentavaRooms]\r\nLobby=https://x/\r\n");
    std::vector<std::string> keys, values;
    EXPECT_EQ(m_config.GetSection("ZentavaRooms", keys, values), 1);

    TempFolder::Write(m_strPath, "\xEF\xBB\xBF[OPTIONS]\r\nPlaySpeed=300\r\n");
    EXPECT_EQ(m_config.GetInt("OPTIONS", "PlaySpeed", 0), 300);
    EXPECT_TRUE(m_config.WriteInt("OPTIONS", "PlaySpeed", 400));
    // The rewrite keeps the mark and the CR LF endings.
    EXPECT_EQ(TempFolder::Read(m_strPath), "\xEF\xBB\xBF[OPTIONS]\r\nPlaySpeed=400\r\n");
}

TEST_F(CConfigTest, WritesCreateFolderFileSectionAndKey)
{
    // Neither a/ nor a/b exists yet, so the first write must create both folders as well as the
    // file.
    const CConfig nested(m_folder.File("a/b/Glimmerhob.ini"));
    EXPECT_TRUE(nested.WriteInt("OPTIONS", "PlaySpeed", -250));
    EXPECT_TRUE(nested.WriteString("ZentavaRooms", "Lobby", "https://x/?a=b"));
    // Different letter case updates the existing line in place, keeping the spelling already in
    // the file.
    EXPECT_TRUE(nested.WriteInt("options", "PLAYSPEED", 300));
    EXPECT_EQ(TempFolder::Read(nested.GetPath()),
              "[OPTIONS]\nPlaySpeed=300\n[ZentavaRooms]\nLobby=https://x/?a=b\n");
    EXPECT_EQ(CConfig(nested.GetPath()).GetInt("Options", "PlaySpeed", 0), 300); // nothing cached

    EXPECT_FALSE(nested.WriteString("OPTIONS", "SoundFile", "a\nb=c"));
    EXPECT_EQ(nested.GetString("OPTIONS", "b", "none"), "none");
}

TEST_F(CConfigTest, NonAsciiNamesReachTheSystemIntact)
{
    // Names are UTF-8 inside; on Windows the calls that open and replace the file take UTF-16.
    const std::string folder = m_folder.File("Grüße Ωmega");
    const CConfig config(folder + "/Glimmerhob.ini");
    ASSERT_TRUE(config.WriteInt("OPTIONS", "PlaySpeed", 700));
    ASSERT_TRUE(config.WriteInt("OPTIONS", "PlaySpeed", 800)); // replaces the file it made
    EXPECT_EQ(CConfig(config.GetPath()).GetInt("OPTIONS", "PlaySpeed", 0), 800);
    std::vector<std::string> names; // as the system lists them, back in UTF-8
    // Listing through Utf8Path and converting each relative name back from u8string shows what the
    // system stored. It must be exactly the folder and the file, with no temporary file left from
    // the two writes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Utf8Path(m_folder.Path()))) {
        const std::u8string name =
            entry.path().lexically_relative(Utf8Path(m_folder.Path())).generic_u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Grüße Ωmega", "Grüße Ωmega/Glimmerhob.ini"}));
}

TEST_F(CConfigTest, WriteStringsReplacesTheFileOnce)
{
    // The existing key is spelled "b", with spaces around "=" and comment-like text after its
    // value.
    TempFolder::Write(m_strPath, "; mine\r\n[S]\r\nb = old ; note\r\n");
    int nReplacements = 0;
    SetBeforeReplaceHook([&](const std::string&) {
        ++nReplacements;
        return true;
    });

    EXPECT_TRUE(m_config.WriteStrings("s", {{"a", "1"}, {"B", "2"}, {"c", "3"}}));
    EXPECT_EQ(nReplacements, 1);
    // Traced: "B" matches "b" and replaces its whole value, note included, keeping " = ". "a" and
    // "c" are new and are appended after the last entry in the file's CR LF, all in one
    // replacement.
    EXPECT_EQ(TempFolder::Read(m_strPath), "; mine\r\n[S]\r\nb = 2\r\na=1\r\nc=3\r\n");

    // A key that cannot be written is skipped; the rest still land, in the same one write.
    EXPECT_FALSE(m_config.WriteStrings("S", {{"a", "x\ny"}, {"c", "4"}}));
    EXPECT_EQ(nReplacements, 2);
    EXPECT_EQ(TempFolder::Read(m_strPath), "; mine\r\n[S]\r\nb = 2\r\na=1\r\nc=4\r\n");

    // Nothing writable: the file is not touched at all.
    EXPECT_FALSE(m_config.WriteStrings("S", {{"", "1"}, {"a", std::string("\0", 1)}}));
    EXPECT_EQ(nReplacements, 2);
}

TEST_F(CConfigTest, InterruptedWriteLeavesOldFileWhole)
{
    const std::string old = "; mine\r\n[OPTIONS]\r\nPlaySpeed=900\r\n";
    TempFolder::Write(m_strPath, old);
    namespace fs = std::filesystem;
    fs::permissions(m_strPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::perms perms = fs::status(m_strPath).permissions();

    std::string staged;
    // Reads the staged temporary file, then returns false so the replacement never happens.
    SetBeforeReplaceHook([&](const std::string& tempPath) {
        staged = TempFolder::Read(tempPath);
        return false; // the moment a crash would strike
    });
    EXPECT_FALSE(m_config.WriteInt("OPTIONS", "PlaySpeed", 1000));
    EXPECT_EQ(staged, "; mine\r\n[OPTIONS]\r\nPlaySpeed=1000\r\n"); // the whole new file was ready
    EXPECT_EQ(TempFolder::Read(m_strPath), old);
    // The staged temporary file is gone again and only the original remains.
    EXPECT_EQ(m_folder.Listing(), "Glimmerhob.ini ");
    EXPECT_EQ(m_config.GetInt("OPTIONS", "PlaySpeed", 0), 900);

    SetBeforeReplaceHook({});
    EXPECT_TRUE(m_config.WriteInt("OPTIONS", "PlaySpeed", 1000));
    EXPECT_EQ(TempFolder::Read(m_strPath), staged);
    EXPECT_EQ(fs::status(m_strPath).permissions(), perms); // the replacement keeps the file's permissions
    EXPECT_EQ(m_folder.Listing(), "Glimmerhob.ini ");
}

TEST_F(CConfigTest, FailedWritesChangeNothing)
{
    TempFolder::Write(m_folder.File("plain"), "x");
    const CConfig underFile(m_folder.File("plain/Glimmerhob.ini")); // folder cannot be made
    EXPECT_FALSE(underFile.WriteInt("S", "k", 1));
    const CConfig folderAsFile(m_folder.Path());
    EXPECT_FALSE(folderAsFile.WriteInt("S", "k", 1));
    // Neither failure created a folder, a file or a temporary file.
    EXPECT_EQ(m_folder.Listing(), "plain ");
    EXPECT_EQ(TempFolder::Read(m_folder.File("plain")), "x");
}

TEST_F(CConfigTest, OversizedFileIsNeitherReadNorReplaced)
{
    std::string big = "[S]\nk=1\n";
    // One byte over kMaxSettingsFileBytes, padded with spaces after a valid entry, so only the
    // size can explain the default read and the refused write.
    big.resize(kMaxSettingsFileBytes + 1, ' ');
    TempFolder::Write(m_strPath, big);
    EXPECT_EQ(m_config.GetInt("S", "k", 7), 7);
    EXPECT_FALSE(m_config.WriteInt("S", "k", 2));
    EXPECT_EQ(TempFolder::Read(m_strPath), big);
}

} // namespace
