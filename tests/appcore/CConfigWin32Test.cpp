// Where the settings file lives on Windows, and Windows file names.
#include "TempFolder.h"
#include "appcore/CConfig.h"
#include "appcore/ProgramFolder.h"
#include "appcore/Utf8Path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Each case must give the same result from MakeFullPath and ResolveSoundFile. Names with a drive
// letter, a leading backslash or a share are kept unchanged. Other names are joined to the folder
// with one separator: repeated separators collapse, the folder's trailing separator is reused, and
// ".." is left in place. "1:a.wav" is joined because 1 is not a letter.
TEST(ProgramFolderWin32Test, FullPathsWithDrivesAndShares)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Games", "D:\\x.wav", "D:\\x.wav"},             // another drive: as it is
        {"C:\\Games", "c:/Sounds/a.wav", "c:/Sounds/a.wav"}, //
        {"C:\\Games", "D:a.wav", "D:a.wav"},                 // relative to D:'s own folder
        {"C:\\Games", "\\Sounds\\a.wav", "\\Sounds\\a.wav"}, // the root of the drive
        {"C:\\Games", "\\\\server\\share\\a.wav", "\\\\server\\share\\a.wav"},
        {"C:\\Games", "Brindlecote.wav", "C:\\Games\\Brindlecote.wav"},
        {"C:\\Games\\", "sub/a.wav", "C:\\Games\\sub/a.wav"},
        {"C:\\Games\\\\Quorrel//", "sub\\\\a.wav", "C:\\Games\\Quorrel/sub\\a.wav"},
        {"\\\\server\\share\\Quorrel", "Glimmerhob.ini", "\\\\server\\share\\Quorrel\\Glimmerhob.ini"},
        {"C:\\Games", "..\\Sounds\\a.wav", "C:\\Games\\..\\Sounds\\a.wav"},
        {"C:\\Games", "1:a.wav", "C:\\Games\\1:a.wav"}, // no drive letter
        {"C:\\Spiele", "Glöckchen.wav", "C:\\Spiele\\Glöckchen.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeFullPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
        EXPECT_EQ(ResolveSoundFile(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
    }
    // An empty sound name stays empty instead of becoming the folder.
    EXPECT_EQ(ResolveSoundFile("C:\\Games", ""), "");
}

TEST(ProgramFolderWin32Test, FolderOfTheRunningProgram)
{
    // Expects a drive-letter path without a trailing backslash that holds the test executable.
    const std::string folder = GetProgramFolder();
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder.substr(1, 2), ":\\");
    EXPECT_NE(folder.back(), '\\');
    EXPECT_TRUE(std::filesystem::exists(Utf8Path(folder + "\\appcore_tests.exe")));
}

class IniPlaceTest : public ::testing::Test
{
  protected:
    // APPDATA is saved here and restored in TearDown, empty if it was unset, because the test
    // changes it for the whole process.
    void SetUp() override
    {
        if (const wchar_t* appData = _wgetenv(L"APPDATA")) m_savedAppData = appData;
    }
    void TearDown() override
    {
        OverrideProgramFolder({});
        _wputenv_s(L"APPDATA", m_savedAppData.c_str());
    }

    std::wstring m_savedAppData;
};

TEST_F(IniPlaceTest, NextToTheProgramElseInAppData)
{
    TempFolder withFile, writable, appData;
    const std::string gone = appData.File("gone"); // a program folder that was removed
    TempFolder::Write(withFile.File("Glimmerhob.ini"), "");
    const std::string appDataFolder = appData.File("Grüße"); // the user's name may be anything
    struct Case
    {
        const char* name;
        std::string programFolder;
        std::string expected;
    };
    // Three program folders: one already holding the settings file, an empty writable one, and one
    // that does not exist, which falls back to a Quorrel folder under APPDATA.
    const Case cases[] = {
        {"file next to the program", withFile.Path(), withFile.Path() + "\\Glimmerhob.ini"},
        {"writable program folder", writable.Path(), writable.Path() + "\\Glimmerhob.ini"},
        {"program folder gone", gone, appDataFolder + "\\Quorrel\\Glimmerhob.ini"},
    };
    ASSERT_EQ(_wputenv_s(L"APPDATA", Utf8Path(appDataFolder).wstring().c_str()), 0);
    for (const Case& c : cases) {
        OverrideProgramFolder(c.programFolder);
        EXPECT_EQ(CConfig().GetPath(), c.expected) << c.name;
    }
    EXPECT_EQ(withFile.Listing(), "Glimmerhob.ini ") << "the probe for writing stays behind";
    EXPECT_EQ(writable.Listing(), "") << "the probe for writing stays behind";

    // The fallback folder under APPDATA does not exist yet, so the first write must create it
    // along with the file.
    OverrideProgramFolder(gone);
    const CConfig config;
    ASSERT_TRUE(config.WriteInt("OPTIONS", "PlaySpeed", 600)); // the folder is made on the first save
    EXPECT_TRUE(std::filesystem::is_regular_file(Utf8Path(appDataFolder + "\\Quorrel\\Glimmerhob.ini")));
}

} // namespace
