// Where the settings file lives on Linux, and saving it through symbolic links.
#include "appcore/CConfig.h"
#include "TempFolder.h"
#include "appcore/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Each test gets a fresh temporary folder, and m_strPath names a settings file inside it. TearDown
// passes an empty folder to OverrideProgramFolder, which brings back the running program's real
// folder, so an override set by one test does not leak into the next.
class CConfigPosixTest : public ::testing::Test
{
  protected:
    void TearDown() override { OverrideProgramFolder({}); }

    TempFolder m_folder;
    // This initializer reads m_folder, so m_folder must stay declared above it.
    std::string m_strPath = m_folder.File("Glimmerhob.ini");
};

TEST_F(CConfigPosixTest, SavingThroughSymbolicLinksReplacesTheirTarget)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // name in the folder -> what it holds
        const char* target;                                     // where the settings land; nullptr: refused
        bool bTargetExists;
    };
    // "<folder>" is swapped for the case's own folder path, so the absolute link still points
    // inside that folder.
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
    // A new folder for each case keeps links from earlier cases out of the way. Only "sub" and "a"
    // are created, and "gone" never exists, so a link into it has no folder to land in.
    for (const Case& c : cases) {
        TempFolder folder;
        std::filesystem::create_directories(folder.File("sub"));
        std::filesystem::create_directories(folder.File("a"));
        for (const auto& [link, held] : c.links) {
            std::string text = held;
            // 8 is the length of "<folder>".
            if (text.starts_with("<folder>")) text.replace(0, 8, folder.Path());
            // The link holds its text as written. A relative text is read from the link's own
            // folder, so "a/hop" holding "../sub/real.ini" reaches sub/real.ini.
            ASSERT_EQ(::symlink(text.c_str(), folder.File(link).c_str()), 0) << c.name;
        }
        // The existing target gets a comment line and mode 0640, so the test can later check that
        // saving keeps both.
        if (c.bTargetExists) {
            TempFolder::Write(folder.File(c.target), "; mine\n[S]\nk=1\n");
            ::chmod(folder.File(c.target).c_str(), 0640);
        }

        const CConfig config(folder.File("Glimmerhob.ini"));
        // WriteInt succeeds exactly when the case names a target. The loop and the missing folder
        // must both be refused.
        EXPECT_EQ(config.WriteInt("S", "k", 2), c.target != nullptr) << c.name;
        // Saving writes through the links, so each one is still a symbolic link afterwards and has
        // not been turned into a plain file.
        for (const auto& [link, held] : c.links)
            EXPECT_TRUE(std::filesystem::is_symlink(folder.File(link))) << c.name << ": " << link;
        // No ".tmp-" file may be left behind anywhere, whether the save worked or was refused.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
            EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos)
                << c.name << ": " << entry.path();
        // A refused save must not create the missing folder either.
        if (!c.target) {
            EXPECT_FALSE(std::filesystem::exists(folder.File("gone"))) << c.name;
            continue;
        }
        // Only the value changes, from k=1 to k=2, and the comment line stays. A new target holds
        // just the section and the key.
        EXPECT_EQ(TempFolder::Read(folder.File(c.target)),
                  c.bTargetExists ? "; mine\n[S]\nk=2\n" : "[S]\nk=2\n")
            << c.name;
        // Reading back through the link gives the written value.
        EXPECT_EQ(config.GetInt("S", "k", 0), 2) << c.name;
        struct stat st
        {
        };
        ASSERT_EQ(::stat(folder.File(c.target).c_str(), &st), 0) << c.name;
        if (c.bTargetExists) EXPECT_EQ(st.st_mode & 0777, 0640u) << c.name; // the target's permissions stay
    }
}

TEST_F(CConfigPosixTest, FindIniPathPrefersTheProgramFolder)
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
    // An empty file is created next to the fixture's program folder, so the first case finds a
    // file that already exists.
    TempFolder::Write(m_strPath, "");
    // The expected order: a settings file in the program folder, then a writable program folder,
    // then $XDG_CONFIG_HOME/Quorrel, then $HOME/.config/Quorrel. A relative XDG_CONFIG_HOME counts
    // as unset.
    const Case cases[] = {
        {"file next to the program", m_folder.Path(), xdg.c_str(), m_strPath},
        {"writable program folder", home.Path(), xdg.c_str(), home.File("Glimmerhob.ini")},
        {"program folder gone", "/nonexistent/quorrel", xdg.c_str(), xdg + "/Quorrel/Glimmerhob.ini"},
        {"no XDG folder", "/nonexistent/quorrel", nullptr, home.File(".config/Quorrel/Glimmerhob.ini")},
        {"relative XDG folder ignored", "/nonexistent/quorrel", "rel",
         home.File(".config/Quorrel/Glimmerhob.ini")},
    };
    // HOME is pointed at the temporary folder, so the fallback path lands inside it.
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.Path().c_str(), 1);
    for (const Case& c : cases) {
        OverrideProgramFolder(c.programFolder);
        if (c.xdgConfigHome)
            ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // The default constructor works out the path from the override and the environment at the
        // moment it is called.
        EXPECT_EQ(CConfig().GetPath(), c.expected) << c.name;
    }
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

// The folder and the name are joined with one slash, and repeated slashes in either part collapse.
// ".." is kept as it is. An absolute name, including "//srv//a.wav", is returned unchanged. An
// empty folder gives "/a.wav", and an empty name gives the folder with a trailing slash.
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
    // Backslashes become slashes only in a name without any "/". A drive letter, the root of a
    // drive, a network share or an empty name all resolve to "". A digit before ":" is not a drive
    // letter.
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

// The real folder is absolute, has no trailing slash and holds this test binary. An override
// replaces it, and an empty override restores it.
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
