/*
 * Tests ProgramOptions, which loads its fields from the [OPTIONS] section of the settings file and
 * saves them back through CConfig. SetUp points the program folder at a fresh TempFolder, so the
 * default settings file is m_strPath there. Tests compare fields through Describe and the file
 * through its exact bytes. Save is checked for writing all keys in one replacement, for keeping
 * hand-edited lines, and for quoting sound file names so they read back unchanged.
 */
#include "appcore/ProgramOptions.h"
#include "TempFolder.h"
#include "appcore/AtomicFile.h"
#include "appcore/CConfig.h"
#include "appcore/ProgramFolder.h"

#include <gtest/gtest.h>

namespace {

class ProgramOptionsTest : public ::testing::Test
{
  protected:
    // Every ProgramOptions here uses the default settings path, which this override places inside
    // the temp folder.
    void SetUp() override { OverrideProgramFolder(m_folder.Path()); }
    void TearDown() override
    {
        OverrideProgramFolder({});
        SetBeforeReplaceHook({});
    }

    TempFolder m_folder;
    std::string m_strPath = m_folder.File("Glimmerhob.ini");
};

// Joins every field into one string so a single comparison covers all fourteen. The order is
// Describe's own, not the order Save writes.
std::string Describe(const ProgramOptions& o)
{
    return std::to_string(o.nPredict) + " " + std::to_string(o.bMeldImmediately) + " " +
           std::to_string(o.bTreasureChests) + " " + std::to_string(o.bSaveGoldCards) + " " +
           std::to_string(o.AlwaysOnTop) + " " + std::to_string(o.AlwaysHint) + " " +
           std::to_string(o.MinimizeToTray) + " " + std::to_string(o.AlwaysPlayAgain) + " " +
           std::to_string(o.PlayTime) + " " + std::to_string(o.PlaySoundStartup2) + " " + o.SoundFile + " " +
           std::to_string(o.PlaySpeed) + " " + std::to_string(o.NeverPickUpPile) + " " +
           std::to_string(o.Use2AsWild);
}

TEST_F(ProgramOptionsTest, FirstStartTakesDefaultsAndWritesNothing)
{
    ProgramOptions options;
    // Set to a non-default value so the check shows Load resets it even when no file exists.
    options.nPredict = 9;
    options.Load();
    EXPECT_EQ(Describe(options), "0 0 0 0 1 1 0 1 0 0 Brindlecote.wav 1000 0 1");
    EXPECT_EQ(ProgramOptions::LoadPlaySpeedMin(), 500);
    // An empty listing: loading defaults creates neither the settings file nor a temporary one.
    EXPECT_EQ(m_folder.Listing(), "");
}

TEST_F(ProgramOptionsTest, SaveWritesFourteenKeysInOrder)
{
    ProgramOptions options;
    options.nPredict = -3;
    options.bTreasureChests = 1;
    options.SoundFile = "sounds/a b.wav";
    int nReplacements = 0;
    SetBeforeReplaceHook([&](const std::string&) {
        ++nReplacements;
        return true;
    });
    EXPECT_TRUE(options.Save());
    EXPECT_EQ(nReplacements, 1); // all fourteen keys in one replacement of the file
    // Keys appear in Save's order, with bTreasureChests before bMeldImmediately, and default
    // values are written too.
    EXPECT_EQ(TempFolder::Read(m_strPath), "[OPTIONS]\n"
                                           "nPredict=-3\n"
                                           "bTreasureChests=1\n"
                                           "bMeldImmediately=0\n"
                                           "bSaveGoldCards=0\n"
                                           "AlwaysOnTop=1\n"
                                           "AlwaysHint=1\n"
                                           "MinimizeToTray=0\n"
                                           "AlwaysPlayAgain=1\n"
                                           "PlayTime=0\n"
                                           "PlaySoundStartup2=0\n"
                                           "SoundFile=sounds/a b.wav\n"
                                           "PlaySpeed=1000\n"
                                           "NeverPickUpPile=0\n"
                                           "Use2AsWild=1\n");
    ProgramOptions loaded;
    loaded.Load();
    EXPECT_EQ(Describe(loaded), Describe(options));
}

TEST_F(ProgramOptionsTest, HandEditedFileKeepsEveryOtherLine)
{
    // A lowercase section with trailing blanks, a spaced key with comment-like text, a quoted
    // sound file, other sections and a last line without a break. All must survive except the
    // values Save replaces.
    const std::string before = "; Glimmerhob settings, edited by hand\r\n"
                               "\r\n"
                               "[WINDOW]\r\n"
                               "EXPANDED=1\r\n"
                               "\r\n"
                               "[options]   \r\n"
                               "  playspeed = 50   ; slow\r\n"
                               "PlayTime=7\r\n"
                               "soundfile=\"/usr/share/sounds/ding.wav\"\r\n"
                               "; keep me\r\n"
                               "Extra=kept\r\n"
                               "\r\n"
                               "[ZentavaRooms]\r\n"
                               "Lobby=https://example.org/?a=b\r\n"
                               "Caption only";
    TempFolder::Write(m_strPath, before);

    ProgramOptions options;
    options.Load();
    EXPECT_EQ(options.PlaySpeed, 50); // as read; raising it is for whoever applies the options
    EXPECT_EQ(options.PlayTime, 7);
    EXPECT_EQ(options.SoundFile, "/usr/share/sounds/ding.wav");

    options.AlwaysHint = 0;
    options.Save();
    // Traced: existing keys are found regardless of case and spacing, and only their values
    // change. So "; slow" goes, and the quotes around the path go since it needs none. The eleven
    // keys not yet in the section follow "Extra=kept" in the file's CR LF, before its blank line.
    EXPECT_EQ(TempFolder::Read(m_strPath), "; Glimmerhob settings, edited by hand\r\n"
                                           "\r\n"
                                           "[WINDOW]\r\n"
                                           "EXPANDED=1\r\n"
                                           "\r\n"
                                           "[options]   \r\n"
                                           "  playspeed = 50\r\n" // the whole value, comment-like text too
                                           "PlayTime=7\r\n"
                                           "soundfile=/usr/share/sounds/ding.wav\r\n"
                                           "; keep me\r\n"
                                           "Extra=kept\r\n"
                                           "nPredict=0\r\n"
                                           "bTreasureChests=0\r\n"
                                           "bMeldImmediately=0\r\n"
                                           "bSaveGoldCards=0\r\n"
                                           "AlwaysOnTop=1\r\n"
                                           "AlwaysHint=0\r\n"
                                           "MinimizeToTray=0\r\n"
                                           "AlwaysPlayAgain=1\r\n"
                                           "PlaySoundStartup2=0\r\n"
                                           "NeverPickUpPile=0\r\n"
                                           "Use2AsWild=1\r\n"
                                           "\r\n"
                                           "[ZentavaRooms]\r\n"
                                           "Lobby=https://example.org/?a=b\r\n"
                                           "Caption only");
}

TEST_F(ProgramOptionsTest, SaveReportsWhatWasNotSaved)
{
    ProgramOptions options;
    options.PlaySpeed = 700;
    options.SoundFile = "two\nlines.wav"; // cannot stand in one line
    // Save returns false when any key cannot be written, yet writes the rest to the same file.
    EXPECT_FALSE(options.Save());
    ProgramOptions loaded;
    loaded.Load();
    EXPECT_EQ(loaded.PlaySpeed, 700); // the other keys are saved all the same
    EXPECT_EQ(loaded.SoundFile, "Brindlecote.wav");

    // Interrupted before the replacement: the old file stays whole, every key as it was.
    const std::string before = TempFolder::Read(m_strPath);
    SetBeforeReplaceHook([](const std::string&) { return false; });
    options.SoundFile = "ok.wav";
    options.PlaySpeed = 300;
    EXPECT_FALSE(options.Save());
    EXPECT_EQ(TempFolder::Read(m_strPath), before);

    // The settings path is an existing folder, so the save fails.
    EXPECT_FALSE(options.Save(CConfig(m_folder.Path()))); // a folder where the file should be
}

TEST_F(ProgramOptionsTest, SoundFileComesBackAsWritten)
{
    struct Case
    {
        std::string name;
        const char* line; // as the file holds it
    };
    // Quotes are added only when reading would change the name: when it starts or ends with a
    // blank or tab, or when its first and last characters are both quotes of one kind. A single
    // leading quote, inner quotes and an empty name are written bare.
    const Case cases[] = {
        {"sounds/a b.wav", "SoundFile=sounds/a b.wav"}, // as the file has always held it
        {"/home/u/a\\b.wav", "SoundFile=/home/u/a\\b.wav"},
        {"a \"b\" c.wav", "SoundFile=a \"b\" c.wav"},
        {"\"half.wav", "SoundFile=\"half.wav"},
        {"", "SoundFile="},
        {" lead.wav", "SoundFile=\" lead.wav\""}, // blanks at an end would be trimmed
        {"trail.wav\t", "SoundFile=\"trail.wav\t\""},
        {"  ", "SoundFile=\"  \""},
        {"\"quoted.wav\"", "SoundFile=\"\"quoted.wav\"\""}, // enclosing quotes would be dropped
        {"'single.wav'", "SoundFile=\"'single.wav'\""},
        {"\"\"", "SoundFile=\"\"\"\""},
        {"\" both \"", "SoundFile=\"\" both \"\""},
    };
    for (const Case& c : cases) {
        ProgramOptions options;
        options.SoundFile = c.name;
        ASSERT_TRUE(options.Save()) << c.name;
        const std::string file = TempFolder::Read(m_strPath);
        // Framing with line breaks makes the search match a whole line, not part of a longer one.
        EXPECT_NE(file.find(std::string("\n") + c.line + "\n"), std::string::npos) << file;
        ProgramOptions loaded;
        loaded.Load();
        EXPECT_EQ(loaded.SoundFile, c.name);
    }
}

TEST_F(ProgramOptionsTest, PlaySpeedMin)
{
    struct Case
    {
        const char* file;
        int expected;
    };
    // Only a positive PlaySpeedMin is taken. Zero, negative, empty or absent values give 500, and
    // PlaySpeed does not stand in for it.
    const Case cases[] = {
        {"[OPTIONS]\nPlaySpeedMin=250\n", 250}, {"[OPTIONS]\nPlaySpeedMin=0\n", 500},
        {"[OPTIONS]\nPlaySpeedMin=-40\n", 500}, {"[OPTIONS]\nPlaySpeedMin=\n", 500},
        {"[OPTIONS]\nPlaySpeed=250\n", 500},
    };
    for (const Case& c : cases) {
        TempFolder::Write(m_strPath, c.file);
        EXPECT_EQ(ProgramOptions::LoadPlaySpeedMin(), c.expected) << c.file;
    }
}

} // namespace
