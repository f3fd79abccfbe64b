// The options dialog on a display: its controls, texts and layout, the enable rules, the speed
// slider against its caption and the stored speed, Default, the sound test and the file picker;
// and through the main window's command: OK saves the fourteen keys and applies them, Cancel
// writes nothing, a save that fails still applies and says so.
#include "app/CGlimmerhobDlg.h"
#include "app/COptionsDlg.h"
#include "app/CommandIds.h"
#include "app/VirtualTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "resources/ResourceIds.h"
#include "sim/desktop/SimDesktop.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Settings file name, created inside the temporary program folder; dialog-only tests and window
// tests both read and write it there.
constexpr const char* kIni = "Glimmerhob.ini";

// Looks a control up by its id and casts it to the widget type the test expects; a wrong type or
// unknown id records a non-fatal failure naming the id and the null pointer is returned as it is.
template <typename T> T* Get(const COptionsDlg& dialog, int id)
{
    T* control = qobject_cast<T*>(dialog.Control(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

QCheckBox* Check(const COptionsDlg& dialog, int id)
{
    return Get<QCheckBox>(dialog, id);
}

QSlider* Slider(const COptionsDlg& dialog)
{
    return Get<QSlider>(dialog, opt::IDC_PLAY_SPEED);
}

QString SpeedCaption(const COptionsDlg& dialog)
{
    return Get<QGroupBox>(dialog, opt::IDC_SPEED_GROUP)->title();
}

// Expected title of the speed group for a slider position, e.g. position 3 gives "Play Speed
// 3" with the same run of spaces the dialog must produce.
QString Caption(int position)
{
    return QStringLiteral("Play Speed      %1").arg(position);
}

// Sends a key press only, with no release, through sendEvent, so the widget has handled it by the
// time Press returns.
void Press(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

class OptionsDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body, but TearDown still runs, so everything it
        // resets must also be fine when never set.
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        // Points the program folder at the temporary folder, so kIni and relative sound names such
        // as "start.wav" resolve inside it.
        OverrideProgramFolder(folder.Path());
    }
    void TearDown() override
    {
        // An empty picker puts back the default one, so a fake installed by one test cannot answer
        // the real file dialog expected by a later test.
        COptionsDlg::SetSoundFilePicker({});
        // The dialog and the window go before the program folder override is cleared, so nothing
        // they do while closing sees the wrong folder.
        dialog.reset();
        window.reset();
        OverrideProgramFolder({});
    }

    // The dialog alone, shown, over the options of a settings file with `options` as its
    // section's lines.
    COptionsDlg& Open(const std::string& options)
    {
        // Overwrites the whole file, so each case of a looped test starts from only its own lines.
        TempFolder::Write(folder.File(kIni), "[OPTIONS]\n" + options);
        const CConfig config(folder.File(kIni));
        ProgramOptions loaded;
        loaded.Load(config);
        // Assigning a new dialog destroys the one from the previous case; the callback records the
        // sound path in `sounds` instead of playing it.
        dialog = std::make_unique<COptionsDlg>(loaded, config,
                                               [this](const std::string& path) { sounds.push_back(path); });
        dialog->show();
        // The dialog's checks need it mapped; WaitFor spins the event loop until it is visible or
        // gives up.
        EXPECT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
        return *dialog;
    }

    // The main window over the simulated desktop, reading `ini` (nothing: no file).
    void OpenWindow(const std::string* ini)
    {
        window.reset(); // before the desktop it plays on
        // A null `ini` leaves the folder untouched, so whatever a test put at the file's path,
        // even a folder, is what the window reads.
        if (ini) TempFolder::Write(folder.File(kIni), *ini);
        sim::SimDesktopOptions simOptions;
        // A fixed seed makes the simulated desktop's rules repeat the same way on every run.
        simOptions.rules.seed = 7;
        desktop = std::make_unique<sim::SimDesktop>(simOptions);
        // The virtual timer host lets tests advance the window's timers with RunFor instead of
        // waiting in real time; sounds are recorded as in Open.
        window =
            std::make_unique<CGlimmerhobDlg>(*desktop, std::make_unique<VirtualTimerHost>(),
                                             [this](const std::string& path) { sounds.push_back(path); });
    }

    // Runs the options command; `act` works the dialog while it runs modally. Whatever `act`
    // leaves open is cancelled, so a failed check never leaves the test waiting.
    void RunOptionsCommand(const std::function<void(COptionsDlg&)>& act)
    {
        bool ran = false;
        // OnCommand below blocks in the dialog's modal loop, so this timer, parented to the
        // window, is what gets control while the dialog runs.
        auto* poll = new QTimer(window.get());
        poll->setInterval(10);
        // Capturing by reference is sound only because the poll is deleted before this frame
        // returns.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* modal = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
            // Ticks before the dialog appears, or while another modal widget is active, do nothing
            // and wait for the next 10 ms tick.
            if (!modal || !modal->isVisible()) return;
            // Stopped before `act` runs, because `act` may spin nested event loops in which a live
            // poll would fire again.
            poll->stop();
            ran = true;
            act(*modal);
            // Rejecting whatever `act` left open ends the modal loop, so OnCommand returns.
            if (modal->isVisible()) modal->reject();
        });
        poll->start();
        window->OnCommand(cmd::ID_PROGRAM_OPTIONS);
        // Deleting the poll right after the command also removes its connection, so it can never
        // fire on a frame that no longer exists.
        delete poll;
        EXPECT_TRUE(ran) << "the options dialog never ran";
    }

    // Temporary program folder, removed with the fixture.
    TempFolder folder;
    std::unique_ptr<COptionsDlg> dialog;
    std::unique_ptr<sim::SimDesktop> desktop;
    std::unique_ptr<CGlimmerhobDlg> window;
    // Paths handed to the sound callbacks of both the dialog and the window, in call order.
    std::vector<std::string> sounds;
};

TEST_F(OptionsDialogTest, ControlsTextsAndLayout)
{
    COptionsDlg& options = Open("PlaySoundStartup2=1\n");
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Program Options"));

    const std::pair<int, const char*> checks[] = {
        {opt::IDC_ALWAYS_ON_TOP, "Always on top"},
        {opt::IDC_ALWAYS_HINT, "Always hint"},
        {opt::IDC_MINIMIZE_TO_TRAY, "Minimize to tray"},
        {opt::IDC_ALWAYS_PLAY_AGAIN, "Always play again"},
        {opt::IDC_PLAY_SOUND_STARTUP, "Play sound on startup"},
    };
    for (const auto& [id, text] : checks)
        EXPECT_EQ(Check(options, id)->text(), QString::fromUtf8(text)) << id;
    // The test and browse buttons carry no text, only the 16x16 icons checked below.
    const std::pair<int, const char*> buttons[] = {{opt::IDOK, "OK"},
                                                   {opt::IDCANCEL, "Cancel"},
                                                   {opt::IDC_DEFAULT, "Default"},
                                                   {opt::IDC_SOUND_TEST, ""},
                                                   {opt::IDC_BROWSE, ""}};
    for (const auto& [id, text] : buttons)
        EXPECT_EQ(Get<QPushButton>(options, id)->text(), QString::fromUtf8(text)) << id;
    // Being the default button is what lets Enter act as OK in the command test further down.
    EXPECT_TRUE(Get<QPushButton>(options, opt::IDOK)->isDefault());
    for (const int id : {opt::IDC_SOUND_TEST, opt::IDC_BROWSE}) {
        const QPushButton* button = Get<QPushButton>(options, id);
        EXPECT_EQ(button->iconSize(), QSize(16, 16)) << id;
        EXPECT_FALSE(button->icon().isNull()) << id;
    }

    QStringList entries;
    const QComboBox* playTime = Get<QComboBox>(options, opt::IDC_PLAY_TIME);
    for (int i = 0; i < playTime->count(); ++i)
        entries << playTime->itemText(i);
    // The stored PlayTime is the entry's index: index 3, "4 hours", is saved as PlayTime=3 in the
    // OK test.
    EXPECT_EQ(entries.join(u','),
              QStringLiteral("never stop,1 hour,2 hours,4 hours,8 hours,16 hours,24 hours"));

    QStringList groups, labels;
    for (const QGroupBox* group : options.findChildren<QGroupBox*>())
        groups << group->title();
    for (const QLabel* label : options.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(groups.join(u','), QStringLiteral("Game,Auto Play,Sound,") + Caption(2));
    EXPECT_EQ(labels.join(u','), QStringLiteral("Play Time:,fast,slow"));

    const QSlider* speed = Slider(options);
    EXPECT_EQ(speed->minimum(), 1);
    EXPECT_EQ(speed->maximum(), 10);
    EXPECT_EQ(speed->tickPosition(), QSlider::TicksBothSides);
    EXPECT_EQ(speed->tickInterval(), 1);
    EXPECT_EQ(speed->singleStep(), 1);
    EXPECT_EQ(speed->pageStep(), 1);

    // A neat layout: every control inside the dialog and inside its group, no two controls
    // over each other, "fast" left of the slider and "slow" right of it.
    const QRect inside = options.rect().adjusted(2, 2, -2, -2);
    std::vector<QWidget*> controls;
    // Direct children only; the containment checks compare geometries in the dialog's coordinates,
    // which holds only while controls are siblings of their group boxes rather than their
    // children.
    for (QWidget* child : options.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(inside.contains(child->geometry())) << child->metaObject()->className();
        // Group boxes are left out of the overlap check because they enclose their controls on
        // purpose.
        if (!qobject_cast<QGroupBox*>(child)) controls.push_back(child);
    }
    // Every pair once: with n controls, n(n-1)/2 comparisons.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->metaObject()->className() << " over "
                << controls[j]->metaObject()->className();
    // Matches titles by prefix because the speed group's title ends with the slider position; an
    // unknown title gives an empty rectangle, which contains nothing, so the check fails.
    const auto groupOf = [&](const char* title) {
        for (QGroupBox* group : options.findChildren<QGroupBox*>())
            if (group->title().startsWith(QString::fromUtf8(title))) return group->geometry();
        return QRect();
    };
    const std::pair<const char*, std::vector<int>> members[] = {
        {"Game", {opt::IDC_ALWAYS_ON_TOP, opt::IDC_ALWAYS_HINT, opt::IDC_MINIMIZE_TO_TRAY}},
        {"Auto Play", {opt::IDC_ALWAYS_PLAY_AGAIN, opt::IDC_PLAY_TIME}},
        {"Sound", {opt::IDC_PLAY_SOUND_STARTUP, opt::IDC_SOUND_FILE, opt::IDC_SOUND_TEST, opt::IDC_BROWSE}},
        {"Play Speed", {opt::IDC_PLAY_SPEED}},
    };
    for (const auto& [title, ids] : members)
        for (const int id : ids)
            EXPECT_TRUE(groupOf(title).contains(options.Control(id)->geometry())) << id << " in " << title;
    for (const QLabel* label : options.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("fast")) {
            EXPECT_LT(label->geometry().right(), speed->x());
        } else if (label->text() == QStringLiteral("slow")) {
            EXPECT_GT(label->x(), speed->geometry().right());
        }
    }

    // The pause lets the window manager and paint events finish before the screen grab saved as an
    // artifact.
    Pause(300); // painted
    SaveArtifact(GrabFromScreen(options), QStringLiteral("options-dialog"));
}

TEST_F(OptionsDialogTest, EnableRulesFollowTheirCheckBoxes)
{
    struct Case
    {
        const char* options;
        bool playTime;
        bool sound;
    };
    const Case cases[] = {
        {"AlwaysPlayAgain=1\nPlaySoundStartup2=1\n", true, true},
        {"AlwaysPlayAgain=0\nPlaySoundStartup2=0\n", false, false},
        {"AlwaysPlayAgain=0\nPlaySoundStartup2=1\n", false, true},
    };
    // Each case opens a fresh dialog; Open destroys the one from the previous case.
    for (const Case& c : cases) {
        COptionsDlg& options = Open(c.options);
        const QWidget* list = options.Control(opt::IDC_PLAY_TIME);
        const QWidget* sound[] = {options.Control(opt::IDC_SOUND_FILE), options.Control(opt::IDC_SOUND_TEST),
                                  options.Control(opt::IDC_BROWSE)};
        const auto expect = [&](bool playTime, bool soundOn, const char* when) {
            EXPECT_EQ(list->isEnabled(), playTime) << c.options << when;
            for (const QWidget* control : sound)
                EXPECT_EQ(control->isEnabled(), soundOn) << c.options << when;
        };
        // Each click toggles only its own box, so the second expectation keeps the sound state and
        // the third flips it too, showing that each box drives only its own controls.
        expect(c.playTime, c.sound, " as opened");
        Check(options, opt::IDC_ALWAYS_PLAY_AGAIN)->click();
        expect(!c.playTime, c.sound, " after a click on Always play again");
        Check(options, opt::IDC_PLAY_SOUND_STARTUP)->click();
        expect(!c.playTime, !c.sound, " after a click on Play sound on startup");
    }
}

TEST_F(OptionsDialogTest, SliderCaptionAndTheStoredSpeed)
{
    struct Case
    {
        const char* options;
        int position; // as opened
        int moveTo;   // 0: left as it is
        int stored;   // after OK
    };
    // The cases expect position = PlaySpeed / step, held to 1..10, with step = PlaySpeedMin, or
    // 500 when that is missing, 0 or below; OK stores position × step, held at the largest int.
    // E.g. 1200/500 = 2 stores 1000; 99999/500 = 199 becomes 10; 1000000000 × 10 overflows and
    // stores 2147483647.
    const Case cases[] = {
        {"PlaySpeed=1000\n", 2, 0, 1000},
        {"PlaySpeed=1200\n", 2, 0, 1000}, // the remainder is dropped
        {"PlaySpeed=1000\n", 2, 1, 500},  // "fast"
        {"PlaySpeed=1000\n", 2, 10, 5000},
        {"PlaySpeed=100\n", 1, 0, 500}, // below the first step: the slider's first position
        {"PlaySpeed=99999\n", 10, 0, 5000},
        {"PlaySpeed=-700\n", 1, 0, 500},
        {"PlaySpeedMin=300\nPlaySpeed=1000\n", 3, 1, 300},
        {"PlaySpeedMin=300\nPlaySpeed=1000\n", 3, 10, 3000},
        {"PlaySpeedMin=0\nPlaySpeed=1500\n", 3, 0, 1500}, // a step of 0 or below is 500
        {"PlaySpeedMin=-40\nPlaySpeed=1500\n", 3, 10, 5000},
        {"PlaySpeedMin=1000000000\nPlaySpeed=1000\n", 1, 1, 1000000000},
        {"PlaySpeedMin=1000000000\nPlaySpeed=1000\n", 1, 10, 2147483647}, // held at the largest
        {"PlaySpeedMin=2147483647\nPlaySpeed=2147483647\n", 1, 3, 2147483647},
    };
    for (const Case& c : cases) {
        COptionsDlg& options = Open(c.options);
        QSlider* speed = Slider(options);
        EXPECT_EQ(speed->value(), c.position) << c.options;
        EXPECT_EQ(SpeedCaption(options), Caption(c.position)) << c.options;
        // A moveTo of 0 leaves the slider where it opened, so the stored value shows only the
        // position-to-speed rounding.
        if (c.moveTo) {
            // setValue emits the change at once, so the caption must already follow it on the next
            // line.
            speed->setValue(c.moveTo);
            EXPECT_EQ(SpeedCaption(options), Caption(c.moveTo)) << c.options;
        }
        Get<QPushButton>(options, opt::IDOK)->click();
        // Clicking OK accepts the dialog; Options() then gives the edited values without any
        // window involved.
        EXPECT_EQ(options.result(), QDialog::Accepted);
        EXPECT_EQ(options.Options().PlaySpeed, c.stored) << c.options << " moved to " << c.moveTo;
    }
}

TEST_F(OptionsDialogTest, DefaultRestoresEveryOptionButPredict)
{
    // Every key is set away from its default so that Default has something to change on each row.
    COptionsDlg& options =
        Open("nPredict=7\nbMeldImmediately=1\nbTreasureChests=1\nbSaveGoldCards=1\n"
             "AlwaysOnTop=0\nAlwaysHint=0\nMinimizeToTray=1\nAlwaysPlayAgain=0\nPlayTime=4\n"
             "PlaySoundStartup2=1\nSoundFile=other.wav\nPlaySpeed=4000\nNeverPickUpPile=1\n"
             "Use2AsWild=0\n");
    // 4000 over the default step of 500 gives position 8.
    EXPECT_EQ(Slider(options)->value(), 8);
    Get<QPushButton>(options, opt::IDC_DEFAULT)->click();

    // The controls show the defaults at once, with their rules run.
    EXPECT_TRUE(Check(options, opt::IDC_ALWAYS_ON_TOP)->isChecked());
    EXPECT_TRUE(Check(options, opt::IDC_ALWAYS_HINT)->isChecked());
    EXPECT_FALSE(Check(options, opt::IDC_MINIMIZE_TO_TRAY)->isChecked());
    EXPECT_TRUE(Check(options, opt::IDC_ALWAYS_PLAY_AGAIN)->isChecked());
    EXPECT_FALSE(Check(options, opt::IDC_PLAY_SOUND_STARTUP)->isChecked());
    EXPECT_EQ(Get<QComboBox>(options, opt::IDC_PLAY_TIME)->currentIndex(), 0);
    EXPECT_EQ(Get<QLineEdit>(options, opt::IDC_SOUND_FILE)->text(), QStringLiteral("Brindlecote.wav"));
    EXPECT_EQ(Slider(options)->value(), 2);
    EXPECT_EQ(SpeedCaption(options), Caption(2));
    // With Always play again ticked and the start-up sound off, the enable rules leave the list
    // enabled and the three sound controls disabled.
    EXPECT_TRUE(options.Control(opt::IDC_PLAY_TIME)->isEnabled());
    EXPECT_FALSE(options.Control(opt::IDC_SOUND_FILE)->isEnabled());
    EXPECT_FALSE(options.Control(opt::IDC_SOUND_TEST)->isEnabled());
    EXPECT_FALSE(options.Control(opt::IDC_BROWSE)->isEnabled());

    // OK brings back the defaults of rows 2 to 14, hidden ones included, and nPredict as it was.
    Get<QPushButton>(options, opt::IDOK)->click();
    // Only nPredict is read from `expected`; the other rows are compared with literal defaults.
    ProgramOptions expected;
    expected.nPredict = 7;
    const ProgramOptions& edited = options.Options();
    EXPECT_EQ(edited.nPredict, expected.nPredict);
    EXPECT_EQ(edited.bMeldImmediately, 0);
    EXPECT_EQ(edited.bTreasureChests, 0);
    EXPECT_EQ(edited.bSaveGoldCards, 0);
    EXPECT_EQ(edited.AlwaysOnTop, 1);
    EXPECT_EQ(edited.AlwaysHint, 1);
    EXPECT_EQ(edited.MinimizeToTray, 0);
    EXPECT_EQ(edited.AlwaysPlayAgain, 1);
    EXPECT_EQ(edited.PlayTime, 0);
    EXPECT_EQ(edited.PlaySoundStartup2, 0);
    EXPECT_EQ(edited.SoundFile, "Brindlecote.wav");
    EXPECT_EQ(edited.PlaySpeed, 1000);
    EXPECT_EQ(edited.NeverPickUpPile, 0);
    EXPECT_EQ(edited.Use2AsWild, 1);
}

TEST_F(OptionsDialogTest, HandEditedValuesOutsideTheControls)
{
    // A play time beyond the list selects no entry and is kept; a check box takes any value
    // but 0 as ticked and gives back 1.
    COptionsDlg& options = Open("PlayTime=7\nAlwaysOnTop=2\nAlwaysHint=-1\n");
    // 7 is past the last index, 6, so the list shows no selection.
    EXPECT_EQ(Get<QComboBox>(options, opt::IDC_PLAY_TIME)->currentIndex(), -1);
    EXPECT_TRUE(Check(options, opt::IDC_ALWAYS_ON_TOP)->isChecked());
    Get<QPushButton>(options, opt::IDOK)->click();
    // With no entry selected, OK keeps the hand-edited 7 instead of storing an index.
    EXPECT_EQ(options.Options().PlayTime, 7);
    EXPECT_EQ(options.Options().AlwaysOnTop, 1);
    EXPECT_EQ(options.Options().AlwaysHint, 1);
}

TEST_F(OptionsDialogTest, TestButtonPlaysTheResolvedFileOnce)
{
    struct Case
    {
        const char* typed;
        std::vector<std::string> played;
    };
    // Relative names resolve against the program folder with backslashes turned into slashes;
    // absolute paths pass unchanged; a drive-letter path and an empty name play nothing.
    const Case cases[] = {
        {"start.wav", {folder.File("start.wav")}},
        {"sub\\chime.wav", {folder.File("sub/chime.wav")}}, // written on Windows
        {"/usr/share/sounds/a.wav", {"/usr/share/sounds/a.wav"}},
        {"C:\\Sounds\\a.wav", {}}, // cannot exist here
        {"", {}},
    };
    for (const Case& c : cases) {
        // Start-up sound on, so the test button is enabled.
        COptionsDlg& options = Open("PlaySoundStartup2=1\nSoundFile=other.wav\n");
        // Cleared after opening, so only the click's sound is compared.
        sounds.clear();
        Get<QLineEdit>(options, opt::IDC_SOUND_FILE)->setText(QString::fromUtf8(c.typed));
        Get<QPushButton>(options, opt::IDC_SOUND_TEST)->click();
        EXPECT_EQ(sounds, c.played) << c.typed;
    }
    // Disabled with the start-up sound off: nothing plays.
    COptionsDlg& off = Open("PlaySoundStartup2=0\nSoundFile=start.wav\n");
    sounds.clear();
    // A disabled Qt button ignores click(), so no sound callback runs.
    Get<QPushButton>(off, opt::IDC_SOUND_TEST)->click();
    EXPECT_TRUE(sounds.empty());
}

TEST_F(OptionsDialogTest, BrowsePutsTheChosenFullPathInTheEdit)
{
    const std::string chosen = folder.File("sounds/bell.wav");
    QString askedIn;
    std::string answer = chosen;
    // The fake picker records the folder it was started in and answers `answer`; an empty answer
    // stands for Cancel.
    COptionsDlg::SetSoundFilePicker([&](QWidget*, const QString& start) {
        askedIn = start;
        return QString::fromStdString(answer);
    });
    COptionsDlg& options = Open("PlaySoundStartup2=1\nSoundFile=Brindlecote.wav\n");
    QPushButton* browse = Get<QPushButton>(options, opt::IDC_BROWSE);
    browse->click();
    // Brindlecote.wav is relative, so its folder is the program folder itself.
    EXPECT_EQ(askedIn.toStdString(), folder.Path()) << "starts in the folder of the current sound";
    EXPECT_EQ(Get<QLineEdit>(options, opt::IDC_SOUND_FILE)->text().toStdString(), chosen);
    answer.clear(); // Cancel
    browse->click();
    // A cancelled pick leaves the edit at the previous choice.
    EXPECT_EQ(Get<QLineEdit>(options, opt::IDC_SOUND_FILE)->text().toStdString(), chosen);
    Get<QPushButton>(options, opt::IDOK)->click();
    EXPECT_EQ(options.Options().SoundFile, chosen);
}

TEST_F(OptionsDialogTest, TheRealFileDialogOffersWaveFilesAndAnswersAFullPath)
{
    // A real .wav in sounds/ gives the file dialog something to list and accept.
    std::filesystem::create_directories(folder.File("sounds"));
    TempFolder::Write(folder.File("sounds/bell.wav"), "RIFF");
    // old.wav need not exist; only its folder, sounds/, decides where the dialog starts.
    COptionsDlg& options = Open("PlaySoundStartup2=1\nSoundFile=sounds/old.wav\n");
    QStringList filters;
    QString shownFolder;
    // Queued with delay 0, this runs inside the modal loop the Browse click starts below; a failed
    // ASSERT leaves only this lambda.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        filters = files->nameFilters();
        shownFolder = files->directory().absolutePath();
        // Typed as a user would (selectFile leaves alone the file name field that has the focus).
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("bell.wav"));
        Press(files, Qt::Key_Return);
        // If Return did not accept, closing still ends the modal loop so the click returns.
        if (files->isVisible()) files->close();
    });
    Get<QPushButton>(options, opt::IDC_BROWSE)->click();
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.wav")});
    EXPECT_EQ(shownFolder.toStdString(), folder.File("sounds"));
    EXPECT_EQ(Get<QLineEdit>(options, opt::IDC_SOUND_FILE)->text().toStdString(),
              folder.File("sounds/bell.wav"));
}

TEST_F(OptionsDialogTest, OkSavesTheFourteenKeysInOrderAndAppliesThemWithoutSound)
{
    // An existing section that the options do not own must survive the save, above the new
    // [OPTIONS] section.
    const std::string ini = "[WINDOW]\nEXPANDED=1\n";
    OpenWindow(&ini);
    // Hidden options have no control in the dialog; they are set on the window directly to see
    // them written back unchanged.
    window->m_options.nPredict = 3; // carried through unchanged, as the other hidden ones
    window->m_options.bTreasureChests = 1;
    window->m_options.Use2AsWild = 0;
    // The board's flag starts ticked from the default, so unticking it in the dialog is visible
    // afterwards.
    ASSERT_TRUE(window->GetBoard().m_bAlwaysPlayAgain);
    RunOptionsCommand([&](COptionsDlg& options) {
        Check(options, opt::IDC_ALWAYS_PLAY_AGAIN)->click();
        Check(options, opt::IDC_ALWAYS_HINT)->click();
        Check(options, opt::IDC_PLAY_SOUND_STARTUP)->click();
        Get<QLineEdit>(options, opt::IDC_SOUND_FILE)->setText(QStringLiteral("chime.wav"));
        // Index 3 saves as PlayTime=3; slider position 3 with the default step of 500 saves as
        // PlaySpeed=1500.
        Get<QComboBox>(options, opt::IDC_PLAY_TIME)->setCurrentIndex(3);
        Slider(options)->setValue(3);
        // Asked again while it is open (the tray's menu): the same dialog stays, no second one
        // (one that came would be cancelled, so the test goes on).
        int second = 0;
        // Parented to the dialog so the timer dies with it; after 100 ms it rejects any options
        // dialog other than this one.
        QTimer::singleShot(100, &options, [&] {
            if (auto* other = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
                other != &options) {
                ++second;
                other->reject();
            }
        });
        // A second options command while the dialog is open must not put up a new dialog; if it
        // did, the timer above would reject it.
        window->OnCommand(cmd::ID_PROGRAM_OPTIONS);
        EXPECT_EQ(second, 0);
        EXPECT_EQ(QApplication::activeModalWidget(), &options);
        // Enter reaches the default button, OK.
        Press(&options, Qt::Key_Return); // Enter is OK
    });
    // Keys are written in this fixed order, which differs from the order they were read in;
    // AlwaysOnTop=1 and the zeros are defaults, since the file had no options before.
    EXPECT_EQ(NonEmptyLines(folder.File(kIni)),
              (std::vector<std::string>{
                  "[WINDOW]", "EXPANDED=1", "[OPTIONS]", "nPredict=3", "bTreasureChests=1",
                  "bMeldImmediately=0", "bSaveGoldCards=0", "AlwaysOnTop=1", "AlwaysHint=0",
                  "MinimizeToTray=0", "AlwaysPlayAgain=0", "PlayTime=3", "PlaySoundStartup2=1",
                  "SoundFile=chime.wav", "PlaySpeed=1500", "NeverPickUpPile=0", "Use2AsWild=0"}));
    // In effect now: the board's copy, the hint flag; the start-up sound is not played.
    EXPECT_FALSE(window->GetBoard().m_bAlwaysPlayAgain);
    // AlwaysHint was unticked in the dialog, so the board's hint flag is now off.
    EXPECT_FALSE(window->GetBoard().m_bHintVisible);
    EXPECT_EQ(window->m_options.PlaySpeed, 1500);
    EXPECT_EQ(window->m_options.SoundFile, "chime.wav");
    // The start-up sound was just switched on, yet applying the options plays nothing.
    EXPECT_TRUE(sounds.empty());
    // A successful save shows no failure notice.
    EXPECT_NE(window->StatusText(0), QStringLiteral(" Options not saved"));
}

TEST_F(OptionsDialogTest, OkWithASlowStepStoresItAndRunsAtLeast200)
{
    // A step of 50 with speed 100: the window raises the running speed to 200 at start-up, and
    // 200/50 gives position 4.
    const std::string ini = "[OPTIONS]\nPlaySpeedMin=50\nPlaySpeed=100\n";
    OpenWindow(&ini);
    RunOptionsCommand([](COptionsDlg& options) {
        EXPECT_EQ(Slider(options)->value(), 4) << "the running value, raised to 200 at start-up";
        // Position 3 × step 50 = 150, which is what the file gets.
        Slider(options)->setValue(3);
        Get<QPushButton>(options, opt::IDOK)->click();
    });
    // GetInt returns 0 for a missing key, so a save that skipped PlaySpeed also fails here.
    EXPECT_EQ(CConfig(folder.File(kIni)).GetInt("OPTIONS", "PlaySpeed", 0), 150);
    EXPECT_EQ(window->m_options.PlaySpeed, 200) << "raised in memory once applied";
}

TEST_F(OptionsDialogTest, CancelWritesAndChangesNothing)
{
    const std::string ini = "[OPTIONS]\nAlwaysHint=0\nPlaySpeed=3000\nSoundFile=x.wav\n";
    struct Ending
    {
        const char* name;
        std::function<void(COptionsDlg&)> act;
    };
    // Four ways out of the dialog; each must reject it and leave file and options alone.
    const Ending endings[] = {
        {"Cancel", [](COptionsDlg& o) { Get<QPushButton>(o, opt::IDCANCEL)->click(); }},
        {"Default, then Cancel",
         [](COptionsDlg& o) {
             Get<QPushButton>(o, opt::IDC_DEFAULT)->click();
             Get<QPushButton>(o, opt::IDCANCEL)->click();
         }},
        {"changes, then Escape",
         [](COptionsDlg& o) {
             Check(o, opt::IDC_ALWAYS_ON_TOP)->click();
             Slider(o)->setValue(9);
             Press(&o, Qt::Key_Escape);
         }},
        {"changes, then the close box",
         [](COptionsDlg& o) {
             Check(o, opt::IDC_ALWAYS_HINT)->click();
             o.close();
         }},
    };
    for (const Ending& ending : endings) {
        const char* name = ending.name;
        // A fresh window per ending, with the file rewritten, so one ending cannot affect the
        // next.
        OpenWindow(&ini);
        const ProgramOptions before = window->m_options;
        RunOptionsCommand([&](COptionsDlg& options) {
            ending.act(options);
            // Checked inside `act`, so the dialog closed itself instead of being closed by
            // RunOptionsCommand's fallback reject.
            EXPECT_FALSE(options.isVisible()) << name;
            EXPECT_EQ(options.result(), QDialog::Rejected) << name;
        });
        // Byte for byte the same file: Cancel must not even rewrite identical content.
        EXPECT_EQ(TempFolder::Read(folder.File(kIni)), ini) << name;
        EXPECT_EQ(window->m_options.AlwaysHint, before.AlwaysHint) << name;
        EXPECT_EQ(window->m_options.AlwaysOnTop, before.AlwaysOnTop) << name;
        EXPECT_EQ(window->m_options.PlaySpeed, before.PlaySpeed) << name;
        EXPECT_EQ(window->m_options.SoundFile, before.SoundFile) << name;
    }
}

TEST_F(OptionsDialogTest, UnsavedOptionsStillApplyAndTheStatusLineSaysSo)
{
    // The settings file cannot be written, even by root: a folder stands where it should be.
    std::filesystem::create_directory(folder.File(kIni));
    // No ini text, so the folder stays and the window starts from default options.
    OpenWindow(nullptr);
    ASSERT_TRUE(window->GetBoard().m_bAlwaysPlayAgain);
    RunOptionsCommand([](COptionsDlg& options) {
        Check(options, opt::IDC_ALWAYS_PLAY_AGAIN)->click();
        Get<QPushButton>(options, opt::IDOK)->click();
    });
    EXPECT_FALSE(window->GetBoard().m_bAlwaysPlayAgain) << "applied for this run";
    EXPECT_EQ(window->m_options.AlwaysPlayAgain, 0);
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Options not saved"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.File(kIni)));
    // The listing holds only that one entry, so the failed save left no other file behind.
    EXPECT_EQ(folder.Listing(), std::string(kIni) + " ");

    // The hint tick rewrites the status line every 900 ms; the notice holds it for a while.
    auto& timers = static_cast<VirtualTimerHost&>(window->Timers());
    // 2000 virtual ms is enough for two 900 ms hint ticks, yet the notice is still shown.
    timers.RunFor(2000);
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Options not saved"));
    // The notice's hold ends once the simulated desktop's clock moves 6000 ms on; the next ticks
    // then show the board's own status text again.
    desktop->Sleep(6000);
    timers.RunFor(1000);
    EXPECT_EQ(window->StatusText(0), QString::fromStdString(window->GetBoard().GetStatusText()));
}

TEST_F(OptionsDialogTest, StartUpSoundTakesNamesWrittenOnWindows)
{
    struct Case
    {
        const char* soundFile;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {"sub\\start.wav", {folder.File("sub/start.wav")}},
        {"C:\\Program Files\\Quorrel\\start.wav", {}},
        {"", {}},
    };
    // Each case builds a new window, whose construction is what plays the start-up sound.
    for (const Case& c : cases) {
        // Cleared first, so only this window's sound is compared.
        sounds.clear();
        const std::string ini =
            std::string("[OPTIONS]\nPlaySoundStartup2=1\nSoundFile=") + c.soundFile + "\n";
        OpenWindow(&ini);
        EXPECT_EQ(sounds, c.played) << c.soundFile;
    }
}

} // namespace
