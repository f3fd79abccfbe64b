#include "appcore/CConfig.h"
#include "TempFolder.h"
#include "appcore/AtomicFile.h"
#include "appcore/ProgramFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class CConfigTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        OverrideProgramFolder({});
        SetBeforeReplaceHook({});
    }

    TempFolder m_folder;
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
    EXPECT_EQ(m_folder.Listing(), "Glimmerhob.ini "); // reads never write

    // Something that is not a readable file reads as missing.
    const CConfig folderAsFile(m_folder.Path());
    EXPECT_EQ(folderAsFile.GetString("T", "k", "dflt"), "dflt");
}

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
    std::vector<std::string> keys{"stale"}, values{"stale", "x"};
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
    EXPECT_EQ(TempFolder::Read(m_strPath), "\xEF\xBB\xBF[OPTIONS]\r\nPlaySpeed=400\r\n");
}

TEST_F(CConfigTest, WritesCreateFolderFileSectionAndKey)
{
    const CConfig nested(m_folder.File("a/b/Glimmerhob.ini"));
    EXPECT_TRUE(nested.WriteInt("OPTIONS", "PlaySpeed", -250));
    EXPECT_TRUE(nested.WriteString("ZentavaRooms", "Lobby", "https://x/?a=b"));
    EXPECT_TRUE(nested.WriteInt("options", "PLAYSPEED", 300));
    EXPECT_EQ(TempFolder::Read(nested.GetPath()),
              "[OPTIONS]\nPlaySpeed=300\n[ZentavaRooms]\nLobby=https://x/?a=b\n");
    EXPECT_EQ(CConfig(nested.GetPath()).GetInt("Options", "PlaySpeed", 0), 300); // nothing cached

    EXPECT_FALSE(nested.WriteString("OPTIONS", "SoundFile", "a\nb=c"));
    EXPECT_EQ(nested.GetString("OPTIONS", "b", "none"), "none");
}

TEST_F(CConfigTest, WriteStringsReplacesTheFileOnce)
{
    TempFolder::Write(m_strPath, "; mine\r\n[S]\r\nb = old ; note\r\n");
    int nReplacements = 0;
    SetBeforeReplaceHook([&](const std::string&) {
        ++nReplacements;
        return true;
    });

    EXPECT_TRUE(m_config.WriteStrings("s", {{"a", "1"}, {"B", "2"}, {"c", "3"}}));
    EXPECT_EQ(nReplacements, 1);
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
    ::chmod(m_strPath.c_str(), 0640);

    std::string staged;
    SetBeforeReplaceHook([&](const std::string& tempPath) {
        staged = TempFolder::Read(tempPath);
        return false; // the moment a crash would strike
    });
    EXPECT_FALSE(m_config.WriteInt("OPTIONS", "PlaySpeed", 1000));
    EXPECT_EQ(staged, "; mine\r\n[OPTIONS]\r\nPlaySpeed=1000\r\n"); // the whole new file was ready
    EXPECT_EQ(TempFolder::Read(m_strPath), old);
    EXPECT_EQ(m_folder.Listing(), "Glimmerhob.ini ");
    EXPECT_EQ(m_config.GetInt("OPTIONS", "PlaySpeed", 0), 900);

    SetBeforeReplaceHook({});
    EXPECT_TRUE(m_config.WriteInt("OPTIONS", "PlaySpeed", 1000));
    EXPECT_EQ(TempFolder::Read(m_strPath), staged);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(m_strPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replacement keeps the file's permissions
    EXPECT_EQ(m_folder.Listing(), "Glimmerhob.ini ");
}

TEST_F(CConfigTest, SavingThroughSymbolicLinksReplacesTheirTarget)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // name in the folder -> what it holds
        const char* target;                                     // where the settings land; nullptr: refused
        bool bTargetExists;
    };
    const Case cases[] = {
        {"absolute link", {{"Glimmerhob.ini", "<folder>/sub/real.ini"}}, "sub/real.ini", true},
        {"relative link", {{"Glimmerhob.ini", "sub/real.ini"}}, "sub/real.ini", true},
        {"chain, each link read in its own folder",
         {{"Glimmerhob.ini", "a/hop"}, {"a/hop", "../sub/real.ini"}},
         "sub/real.ini",
         true},
        {"dangling link into an existing folder", {{"Glimmerhob.ini", "sub/new.ini"}}, "sub/new.ini", false},
        {"dangling link into a missing folder", {{"Glimmerhob.ini", "gone/new.ini"}}, nullptr, false},
        {"loop", {{"Glimmerhob.ini", "a/hop"}, {"a/hop", "../Glimmerhob.ini"}}, nullptr, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::filesystem::create_directories(folder.File("sub"));
        std::filesystem::create_directories(folder.File("a"));
        for (const auto& [link, held] : c.links) {
            std::string text = held;
            if (text.starts_with("<folder>")) text.replace(0, 8, folder.Path());
            ASSERT_EQ(::symlink(text.c_str(), folder.File(link).c_str()), 0) << c.name;
        }
        if (c.bTargetExists) {
            TempFolder::Write(folder.File(c.target), "; mine\n[S]\nk=1\n");
            ::chmod(folder.File(c.target).c_str(), 0640);
        }

        const CConfig config(folder.File("Glimmerhob.ini"));
        EXPECT_EQ(config.WriteInt("S", "k", 2), c.target != nullptr) << c.name;
        for (const auto& [link, held] : c.links)
            EXPECT_TRUE(std::filesystem::is_symlink(folder.File(link))) << c.name << ": " << link;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
            EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos)
                << c.name << ": " << entry.path();
        if (!c.target) {
            EXPECT_FALSE(std::filesystem::exists(folder.File("gone"))) << c.name;
            continue;
        }
        EXPECT_EQ(TempFolder::Read(folder.File(c.target)),
                  c.bTargetExists ? "; mine\n[S]\nk=2\n" : "[S]\nk=2\n")
            << c.name;
        EXPECT_EQ(config.GetInt("S", "k", 0), 2) << c.name;
        struct stat st
        {
        };
        ASSERT_EQ(::stat(folder.File(c.target).c_str(), &st), 0) << c.name;
        if (c.bTargetExists) EXPECT_EQ(st.st_mode & 0777, 0640u) << c.name; // the target's permissions stay
    }
}

TEST_F(CConfigTest, FailedWritesChangeNothing)
{
    TempFolder::Write(m_folder.File("plain"), "x");
    const CConfig underFile(m_folder.File("plain/Glimmerhob.ini")); // folder cannot be made
    EXPECT_FALSE(underFile.WriteInt("S", "k", 1));
    const CConfig folderAsFile(m_folder.Path());
    EXPECT_FALSE(folderAsFile.WriteInt("S", "k", 1));
    EXPECT_EQ(m_folder.Listing(), "plain ");
    EXPECT_EQ(TempFolder::Read(m_folder.File("plain")), "x");
}

TEST_F(CConfigTest, FindIniPathPrefersTheProgramFolder)
{
    TempFolder home;
    const std::string xdg = home.File("xdg");
    struct Case
    {
        const char* name;
        std::string programFolder;
        const char* xdgConfigHome; // nullptr: unset
        std::string expected;
    };
    TempFolder::Write(m_strPath, "");
    const Case cases[] = {
        {"file next to the program", m_folder.Path(), xdg.c_str(), m_strPath},
        {"writable program folder", home.Path(), xdg.c_str(), home.File("Glimmerhob.ini")},
        {"program folder gone", "/nonexistent/quorrel", xdg.c_str(), xdg + "/Quorrel/Glimmerhob.ini"},
        {"no XDG folder", "/nonexistent/quorrel", nullptr, home.File(".config/Quorrel/Glimmerhob.ini")},
        {"relative XDG folder ignored", "/nonexistent/quorrel", "rel",
         home.File(".config/Quorrel/Glimmerhob.ini")},
    };
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.Path().c_str(), 1);
    for (const Case& c : cases) {
        OverrideProgramFolder(c.programFolder);
        if (c.xdgConfigHome)
            ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(CConfig().GetPath(), c.expected) << c.name;
    }
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(CConfigTest, OversizedFileIsNeitherReadNorReplaced)
{
    std::string big = "[S]\nk=1\n";
    big.resize(kMaxSettingsFileBytes + 1, ' ');
    TempFolder::Write(m_strPath, big);
    EXPECT_EQ(m_config.GetInt("S", "k", 7), 7);
    EXPECT_FALSE(m_config.WriteInt("S", "k", 2));
    EXPECT_EQ(TempFolder::Read(m_strPath), big);
}

TEST(ProgramFolderTest, MakeFullPath)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/quorrel", "Brindlecote.wav", "/opt/quorrel/Brindlecote.wav"},
        {"/opt/quorrel/", "Brindlecote.wav", "/opt/quorrel/Brindlecote.wav"},
        {"/opt//quorrel//", "sounds//a.wav", "/opt/quorrel/sounds/a.wav"},
        {"/opt/quorrel", "../share/a.wav", "/opt/quorrel/../share/a.wav"},
        {"/opt/quorrel", "/usr/share/a.wav", "/usr/share/a.wav"}, // absolute: unchanged
        {"/opt/quorrel", "//srv//a.wav", "//srv//a.wav"},         //
        {"", "a.wav", "/a.wav"},                                  //
        {"/opt/quorrel", "", "/opt/quorrel/"},                    //
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeFullPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

TEST(ProgramFolderTest, ResolveSoundFile)
{
    struct Case
    {
        const char* name;
        const char* expected; // "": nothing is played
    };
    const Case cases[] = {
        {"Brindlecote.wav", "/opt/quorrel/Brindlecote.wav"},
        {"sub\\file.wav", "/opt/quorrel/sub/file.wav"},                // written on Windows
        {"sub\\\\deep/file.wav", "/opt/quorrel/sub\\\\deep/file.wav"}, // a "/": written here
        {"..\\share\\a.wav", "/opt/quorrel/../share/a.wav"},
        {"/usr/share/sounds/a.wav", "/usr/share/sounds/a.wav"},
        {"/home/u/a\\b.wav", "/home/u/a\\b.wav"}, // a backslash in a Linux file name
        {"sounds/a\\b.wav", "/opt/quorrel/sounds/a\\b.wav"},
        {" \"a.wav\" ", "/opt/quorrel/ \"a.wav\" "}, // blanks and quotes are part of the name
        {"C:\\Sounds\\a.wav", ""},                   // a drive cannot exist here
        {"c:/Sounds/a.wav", ""},
        {"D:a.wav", ""},
        {"\\Sounds\\a.wav", ""},          // the root of a Windows drive
        {"\\\\server\\share\\a.wav", ""}, // a network share
        {"", ""},
        {"1:a.wav", "/opt/quorrel/1:a.wav"}, // no drive letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveSoundFile("/opt/quorrel", c.name), c.expected) << c.name;
}

TEST(ProgramFolderTest, FolderOfTheRunningProgram)
{
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/appcore_tests"));
    OverrideProgramFolder("/somewhere");
    EXPECT_EQ(GetProgramFolder(), "/somewhere");
    OverrideProgramFolder({});
    EXPECT_EQ(GetProgramFolder(), folder);
}

} // namespace
