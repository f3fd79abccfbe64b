// The ways out of the program on a real display: which addresses reach the browser (caught
// with QDesktopServices' URL handlers), the Rooms menu built from the settings file, the About
// box's links under the pointer and a real press, and the four help commands through a
// recording build of the support library, the real library, and none at all.
#include "app/CAboutDlg.h"
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "resources/MakerInfo.h"
#include "app/SupportLibrary.h"
#include "app/VirtualTimerHost.h"
#include "app/WebAddress.h"
#include "appcore/ProgramFolder.h"
#include "platform/x11/X11Desktop.h"
#include "sim/desktop/SimDesktop.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// What the program hands to the browser, by scheme: the web ones and those it must never open.
class UrlCatcher : public QObject
{
    Q_OBJECT

  public:
    // Lists web schemes that may open and schemes that never may. Catching all of them keeps any
    // address the program hands over in urls instead of a real browser, so a forbidden one shows
    // up as a failure.
    static constexpr const char* kSchemes[] = {"http", "https", "file", "javascript", "mailto"};
    QStringList urls;

  public slots:
    // setUrlHandler calls this slot by its name, so renaming it or taking it out of the slots
    // section stops the catching. The moc include at the end builds it.
    void Open(const QUrl& url) { urls << url.toString(); }
};

namespace {

// The same variable the recording support library reads; SetUp points it at a file in the test
// folder.
constexpr const char* kRecordVariable = "QUORREL_SUPPORT_RECORD";

QString Page(const char* path)
{
    return QString::fromUtf8(maker::kHomePage) + QString::fromUtf8(path);
}

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHost)
{
    // Each input is paired with the text WebAddress should keep, or empty when refused. Scheme and
    // host are lowered but the path keeps its case. Refused inputs are other schemes, no host, no
    // scheme, a space and a bad percent escape.
    const std::pair<const char*, const char*> cases[] = {
        {"https://rooms.zentava.example/lobby?table=3", "https://rooms.zentava.example/lobby?table=3"},
        {"http://rooms.zentava.example/", "http://rooms.zentava.example/"},
        {"HTTPS://Rooms.Zentava.Example/Lobby", "https://rooms.zentava.example/Lobby"},
        {"http://[::1]:8080/room", "http://[::1]:8080/room"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"mailto:support@quorrel.net", ""},
        {"ftp://rooms.zentava.example/", ""},
        {"", ""},
        {"https://", ""},
        {"https:///lobby", ""},
        {"//rooms.zentava.example/lobby", ""},
        {"rooms.zentava.example/lobby", ""},
        {"https://rooms.zentava.example/a b", ""},
        {"https://rooms.zentava.example/%zz", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(WebAddress(text).toString(), QString::fromUtf8(expected)) << text;
}

TEST(SupportLibraryLookupTest, NextToTheProgramFirstThenTheInstalledLayout)
{
    TempFolder root;
    const std::filesystem::path bin = root.Path() + "/bin", installed = root.Path() + "/lib/quorrel";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(installed);
    // The search starts from the program folder, here bin: first next to the program, then
    // ../lib/quorrel.
    OverrideProgramFolder(bin.string());
    EXPECT_EQ(SupportLibrary::SearchPaths(bin.string()),
              (std::vector<std::string>{bin.string() + "/libquorrel-support.so",
                                        bin.string() + "/../lib/quorrel/libquorrel-support.so"}));
    // Returns empty when Load fails; otherwise the path is made canonical, so bin/../lib/quorrel
    // compares equal to root/lib/quorrel.
    const auto loadedFrom = [](SupportLibrary& library) -> std::filesystem::path {
        if (!library.Load()) return {};
        return std::filesystem::canonical(library.LoadedPath());
    };

    // A new SupportLibrary for each step, so each Load searches again against the files present at
    // that point.
    SupportLibrary none;
    EXPECT_EQ(loadedFrom(none), std::filesystem::path()) << "there is no library yet";

    std::filesystem::copy_file(QUORREL_RECORDING_SUPPORT, installed / SupportLibrary::kFileName);
    SupportLibrary installedOnly;
    EXPECT_EQ(loadedFrom(installedOnly), std::filesystem::canonical(installed / SupportLibrary::kFileName));

    std::filesystem::copy_file(QUORREL_RECORDING_SUPPORT, bin / SupportLibrary::kFileName);
    SupportLibrary both;
    EXPECT_EQ(loadedFrom(both), std::filesystem::canonical(bin / SupportLibrary::kFileName));

    // A path set for a test replaces the search; an empty one brings it back.
    both.SetPath(root.Path() + "/elsewhere.so");
    // A path to a missing file fails even though a library lies in bin.
    EXPECT_FALSE(both.Load());
    both.SetPath({});
    EXPECT_EQ(loadedFrom(both), std::filesystem::canonical(bin / SupportLibrary::kFileName));
    OverrideProgramFolder({});
}

class RoomsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        // The settings file, and with it the program folder the support library is looked
        // for in, is a folder of this test's own.
        OverrideProgramFolder(folder.Path());
        // Every scheme is routed to the catcher, and the record file is placed in the test folder,
        // before any dialog exists. Each test therefore starts with nothing caught and nothing
        // recorded.
        for (const char* scheme : UrlCatcher::kSchemes)
            QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), &catcher, "Open");
        ::setenv(kRecordVariable, Record().c_str(), 1);
    }

    void TearDown() override
    {
        // The dialog goes first, while the handlers and record variable are still set, so nothing
        // it does while closing reaches a real browser or a stray file.
        dialog.reset();
        ::unsetenv(kRecordVariable);
        for (const char* scheme : UrlCatcher::kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
        OverrideProgramFolder({});
    }

    // The window on the X display (no game window there) with `ini` as its settings file.
    void Open(const std::string& ini)
    {
        std::string error;
        // A failure is reported with the display's error text.
        auto x11 = X11Desktop::Open(nullptr, error);
        ASSERT_TRUE(x11) << error;
        // A raw pointer is kept before ownership moves to desktop; the About-box test drives the
        // real pointer and button through it.
        x11Desktop = x11.get();
        Open(ini, std::move(x11));
    }
    void Open(const std::string& ini, std::unique_ptr<Desktop> on)
    {
        // The settings file is written before the dialog is made, so the menu the tests read comes
        // from this text.
        TempFolder::Write(folder.File("Glimmerhob.ini"), ini);
        desktop = std::move(on);
        // The dialog is given *desktop; desktop is declared before dialog, so it is destroyed
        // after it.
        dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::make_unique<VirtualTimerHost>());
    }

    QMenu* RoomsMenu() const
    {
        const QList<QAction*> menus = dialog->MenuBar()->actions();
        // The Rooms menu is the menu bar's second entry; returns null when the bar has fewer than
        // two.
        return menus.size() > 1 ? menus[1]->menu() : nullptr;
    }
    // The addresses handed to the browser since the last call.
    QStringList TakeOpened()
    {
        // Events are processed first, so a hand-off still waiting in the queue is counted.
        QCoreApplication::processEvents();
        QStringList urls;
        // Swapping leaves catcher.urls empty, so each call returns only what arrived since the one
        // before.
        urls.swap(catcher.urls);
        return urls;
    }
    std::string Record() const { return folder.File("support-calls.txt"); }

    void RunHelpCommands()
    {
        // This order yields the record lines Forum, HelpFile, RequestAFeature and BugReport that
        // the tests compare.
        for (const int id :
             {cmd::ID_WEBSITE, cmd::ID_INSTRUCTIONS, cmd::ID_REQUEST_FEATURE, cmd::ID_BUG_REPORT})
            dialog->OnCommand(id);
    }

    TempFolder folder;
    UrlCatcher catcher;
    std::unique_ptr<Desktop> desktop;
    X11Desktop* x11Desktop = nullptr;
    std::unique_ptr<CGlimmerhobDlg> dialog;
};

TEST_F(RoomsTest, EachRoomOpensOnlyWhenItsAddressIsAWebAddress)
{
    struct Room
    {
        const char* line;
        const char* caption;
        const char* opened; // "" when nothing may open
    };
    // Each settings line, the caption its menu item should show, and the address that may open. A
    // line without '=' still becomes an item named by its text.
    const Room rooms[] = {
        {"Lobby=https://rooms.zentava.example/lobby", "Lobby", "https://rooms.zentava.example/lobby"},
        {"Plain=http://rooms.zentava.example/plain", "Plain", "http://rooms.zentava.example/plain"},
        {"Disk=file:///etc/passwd", "Disk", ""},
        {"Script=javascript:alert(document.cookie)", "Script", ""},
        {"Empty=", "Empty", ""},
        {"NoAddress", "NoAddress", ""},
        {"Mail=mailto:support@quorrel.net", "Mail", ""},
        {"NoHost=https://", "NoHost", ""},
    };
    std::string ini = "[OPTIONS]\nAlwaysHint=0\n[ZentavaRooms]\n";
    for (const Room& room : rooms)
        ini += std::string(room.line) + "\n";
    Open(ini);

    const QList<QAction*> items = RoomsMenu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(rooms)));
    for (std::size_t i = 0; i < std::size(rooms); ++i) {
        // Ids run on from ID_ROOMS_FIRST in file order; the third line, for example, gets
        // ID_ROOMS_FIRST + 2.
        const int id = cmd::ID_ROOMS_FIRST + static_cast<int>(i);
        EXPECT_EQ(items[static_cast<qsizetype>(i)]->text(), QString::fromUtf8(rooms[i].caption))
            << rooms[i].line;
        EXPECT_EQ(items[static_cast<qsizetype>(i)]->data().toInt(), id) << rooms[i].line;
        dialog->OnCommand(id);
        // A refused room must open nothing at all, so the expected list is empty rather than
        // holding an empty string.
        const QStringList expected =
            *rooms[i].opened ? QStringList{QString::fromUtf8(rooms[i].opened)} : QStringList{};
        EXPECT_EQ(TakeOpened(), expected) << rooms[i].line;
    }
}

TEST_F(RoomsTest, LobbyAndTablesAreListedInFileOrderAndEachOpensItsOwnRoom)
{
    Open("[ZentavaRooms]\nLobby=https://rooms.zentava.example/lobby\nTables=https://rooms.zentava.example/"
         "tables\n");
    const QList<QAction*> items = RoomsMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Lobby"));
    // Fixes the first room id at 50000 and the next room at 50001.
    EXPECT_EQ(items[0]->data().toInt(), 50000);
    EXPECT_EQ(items[1]->text(), QStringLiteral("Tables"));
    EXPECT_EQ(items[1]->data().toInt(), 50001);
    // Chosen from the menu, as a user does.
    items[1]->trigger();
    // Tables is triggered before Lobby, so each address shows it belongs to its item and not to
    // the order of presses.
    EXPECT_EQ(TakeOpened(), QStringList{QStringLiteral("https://rooms.zentava.example/tables")});
    items[0]->trigger();
    EXPECT_EQ(TakeOpened(), QStringList{QStringLiteral("https://rooms.zentava.example/lobby")});
}

TEST_F(RoomsTest, WithoutARoomsSectionTheMenuIsEmpty)
{
    // A section with another name is not read.
    Open("[OPTIONS]\nAlwaysHint=0\n[ZentavaRoomsOld]\nLobby=https://rooms.zentava.example/lobby\n");
    ASSERT_NE(RoomsMenu(), nullptr);
    EXPECT_EQ(RoomsMenu()->title(), QStringLiteral("&Rooms"));
    EXPECT_TRUE(RoomsMenu()->actions().isEmpty()) << "not even the placeholder";
    dialog->OnCommand(cmd::ID_ROOMS_FIRST);
    EXPECT_TRUE(TakeOpened().isEmpty());
}

TEST_F(RoomsTest, RoomsPastTheLastRoomCommandAreListedButDoNothing)
{
    // 2003 rooms: ids 50000 to 52002; the section stays under the most it reads.
    constexpr int kRooms = 2003;
    std::string ini = "[ZentavaRooms]\n";
    for (int i = 0; i < kRooms; ++i)
        ini += std::to_string(i) + (i < 2000 ? "=http://h\n" : "=http://r" + std::to_string(i) + "\n");
    Open(ini);
    const QList<QAction*> items = RoomsMenu()->actions();
    ASSERT_EQ(items.size(), kRooms);
    EXPECT_EQ(items.back()->data().toInt(), 52002);
    items[2000]->trigger();
    EXPECT_EQ(TakeOpened(), QStringList{QStringLiteral("http://r2000")}) << "52000 is the last room command";
    // Ids 52001 and 52002 lie past the last room command; both presses must leave nothing caught.
    items[2001]->trigger();
    items[2002]->trigger();
    EXPECT_TRUE(TakeOpened().isEmpty());
}

TEST_F(RoomsTest, AboutBoxLinksShowTheHandAndAPressOpensTheirPages)
{
    Open("");
    dialog->show();
    CAboutDlg about(dialog.get());
    about.show();
    about.activateWindow();
    // Waits until the box is shown and exposed on the display before its screen is read.
    ASSERT_TRUE(WaitFor([&] { return about.isVisible() && about.windowHandle()->isExposed(); }));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quorrel"));
    EXPECT_EQ(about.size(), QSize(368, 228)) << "245 x 140 dialog units";
    Pause(300);
    const QImage grab = GrabFromScreen(about);
    SaveArtifact(grab, QStringLiteral("about-box"));

    struct Link
    {
        int control;
        const char* page;
    };
    for (const Link& link : {Link{CAboutDlg::IDC_WEBSITE_LINK, maker::kHomePage},
                             Link{CAboutDlg::IDC_CONTACT_LINK, maker::kContactPage}}) {
        // The rectangle is in the box's own coordinates; it indexes the grab and is mapped to the
        // screen for the pointer.
        const QRect rect = CAboutDlg::ControlRect(link.control);
        // Its text is drawn in blue inside the rectangle.
        int blue = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb pixel = grab.pixel(x, y);
                // A pixel counts as link blue when blue is over 200 and red and green are both
                // under 120; more than 20 such pixels are required.
                blue += qBlue(pixel) > 200 && qRed(pixel) < 120 && qGreen(pixel) < 120 ? 1 : 0;
            }
        EXPECT_GT(blue, 20) << link.control;

        // The pointer over either end of the rectangle shows the hand; a real press opens the
        // page.
        for (const QPoint inside : {rect.topLeft() + QPoint(1, 1), rect.bottomRight() - QPoint(1, 1)}) {
            const QPoint screen = about.mapToGlobal(inside);
            // The real X pointer is moved, and the cursor shape is polled with WaitFor because it
            // may not change at once.
            x11Desktop->MoveCursor({screen.x(), screen.y()});
            EXPECT_TRUE(WaitFor([&] {
                QWidget* under = QApplication::widgetAt(screen);
                return under && under->cursor().shape() == Qt::PointingHandCursor;
            })) << link.control;
        }
        // The press lands at the last point, one pixel in from the bottom-right corner.
        x11Desktop->ButtonDown(MouseButton::Left);
        x11Desktop->ButtonUp(MouseButton::Left);
        // Waits for the first address, then TakeOpened checks that exactly one page, this link's,
        // was opened.
        EXPECT_TRUE(WaitFor([&] { return !catcher.urls.isEmpty(); })) << link.control;
        EXPECT_EQ(TakeOpened(), QStringList{QString::fromUtf8(link.page)}) << link.control;
    }

    // Elsewhere in the box: no hand, and a press opens nothing.
    const QPoint label = about.mapToGlobal(QPoint(60, 92)); // the "Contact" label
    x11Desktop->MoveCursor({label.x(), label.y()});
    Pause(100);
    QWidget* under = QApplication::widgetAt(label);
    ASSERT_NE(under, nullptr);
    EXPECT_NE(under->cursor().shape(), Qt::PointingHandCursor);
    x11Desktop->ButtonDown(MouseButton::Left);
    x11Desktop->ButtonUp(MouseButton::Left);
    // An address that never arrives cannot be waited for, so a fixed pause comes before the check.
    Pause(200);
    EXPECT_TRUE(TakeOpened().isEmpty());
}

TEST_F(RoomsTest, AboutCommandsRunTheBoxModallyUntilOk)
{
    Open("");
    dialog->show();
    for (const int id : {cmd::ID_APP_ABOUT, cmd::IDM_ABOUTBOX}) {
        QString title;
        // OnCommand runs the box modally and returns only once it closes, so this zero-delay timer
        // fires inside that modal loop. It waits for the box, notes its title and presses OK.
        QTimer::singleShot(0, [&] {
            WaitFor([] { return dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget()) != nullptr; });
            if (auto* about = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                title = about->windowTitle();
                about->OkButton()->click();
            }
        });
        dialog->OnCommand(id);
        EXPECT_EQ(title, QStringLiteral("About Quorrel")) << id;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << id;
    }
}

TEST_F(RoomsTest, HelpCommandsReachTheLibraryWithTheirArguments)
{
    Open("");
    // With no game window found, the BugReport line carries 0.
    ASSERT_EQ(dialog->GetBoard().LastGameWindow(), 0u) << "no game on this display";
    // Commands go to the recording build, which writes one line per call into the record file.
    dialog->Support().SetPath(QUORREL_RECORDING_SUPPORT);
    RunHelpCommands();
    EXPECT_EQ(TempFolder::Read(Record()), "Forum\nHelpFile\nRequestAFeature\nBugReport hlpmenu 0\n");
}

TEST_F(RoomsTest, BugReportCarriesTheGameWindowFoundLast)
{
    sim::SimDesktopOptions options;
    options.rules.seed = 7;
    // A simulated desktop with a fixed seed has a game window, whose id the bug report must pass
    // on.
    Open("[OPTIONS]\nAlwaysHint=0\n", std::make_unique<sim::SimDesktop>(options));
    ASSERT_EQ(dialog->GetBoard().LastGameWindow(), sim::SimDesktop::kGameWindowId);
    dialog->Support().SetPath(QUORREL_RECORDING_SUPPORT);
    dialog->OnCommand(cmd::ID_BUG_REPORT);
    EXPECT_EQ(TempFolder::Read(Record()),
              "BugReport hlpmenu " + std::to_string(sim::SimDesktop::kGameWindowId) + "\n");
}

TEST_F(RoomsTest, TheSupportLibraryOpensTheMakersPages)
{
    Open("");
    // The real library opens the maker's pages through the browser, caught here. With no game, the
    // bug report page gets game=none.
    dialog->Support().SetPath(QUORREL_SUPPORT_LIBRARY);
    RunHelpCommands();
    EXPECT_EQ(TakeOpened(), (QStringList{Page("forum/"), Page("instructions/"), Page("feature-request/"),
                                         Page("bug-report/?origin=hlpmenu&game=none")}));
}

TEST_F(RoomsTest, WithoutTheLibraryTheProgramRunsAndTheCommandsDoNothing)
{
    // The program folder is this test's own: no library next to it nor in ../lib/quorrel, then
    // a file of that name that is no library, then a path set to nothing.
    const std::string notALibrary = folder.File(SupportLibrary::kFileName);
    // The three setups share one folder. The non-library file written in the second stays for the
    // third, which points the path elsewhere anyway.
    for (const std::string& setup :
         {std::string("search"), std::string("not a library"), std::string("missing")}) {
        if (setup == "not a library") TempFolder::Write(notALibrary, "not a shared object\n");
        Open("[ZentavaRooms]\nLobby=https://rooms.zentava.example/lobby\n");
        if (setup == "missing") dialog->Support().SetPath(folder.File("gone/libquorrel-support.so"));
        dialog->show();
        ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); })) << setup;
        RunHelpCommands();
        EXPECT_FALSE(dialog->Support().Load()) << setup;
        EXPECT_TRUE(TakeOpened().isEmpty()) << setup;
        // No record file exists, since no library ran to write one.
        EXPECT_FALSE(std::filesystem::exists(Record())) << setup;
        // The rest of the program goes on.
        dialog->OnCommand(cmd::ID_ROOMS_FIRST);
        EXPECT_EQ(TakeOpened(), QStringList{QStringLiteral("https://rooms.zentava.example/lobby")}) << setup;
        dialog.reset();
    }
}

} // namespace

#include "RoomsTest.moc"
