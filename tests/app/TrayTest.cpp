// The tray icon under a real XEmbed tray (trayer, started by each test on the test's display,
// stopped after it): the icon docks and shows its picture, a right click opens its menu with
// Restore in bold, a double click brings back a window hidden by minimising, Exit ends the
// program (this one and the real quorrel). Without a tray the window minimises normally.
// Screenshots of the tray and the open menu are kept as artifacts.
#include "app/CGlimmerhobDlg.h"
#include "app/CSystemTray.h"
#include "app/CommandIds.h"
#include "app/ResourcePixmaps.h"
#include "app/VirtualTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "platform/x11/X11Desktop.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"
#include "tests/support/X11Fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Qt docks its icon through XEmbed unless a session bus offers a StatusNotifierItem host: this
// suite (and the program it starts) gets a bus address where nothing answers, set before the
// QApplication exists.
[[maybe_unused]] const bool kNoSessionBus = [] {
    return qputenv("DBUS_SESSION_BUS_ADDRESS",
                   QByteArrayLiteral("unix:path=/nonexistent/quorrel-tray-tests"));
}();


// Moves the pointer to `at` and waits until this program's window there sees it (a window
// manager may hold the pointer a moment, as openbox does while it animates a minimise).
void PointAt(Desktop& desktop, QPoint at)
{
    desktop.MoveCursor({at.x(), at.y()});
    WaitFor([&] {
        const QWidget* under = QApplication::widgetAt(at);
        return under && under->underMouse();
    });
}

void Click(Desktop& desktop, QPoint at, MouseButton button, int times = 1)
{
    PointAt(desktop, at);
    for (int i = 0; i < times; ++i) {
        desktop.ButtonDown(button);
        desktop.ButtonUp(button);
    }
}

// Asks the window manager to minimise `window`, as its frame's button or a taskbar does.
void Minimise(WindowId window)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window)});
}

QImage Capture(Desktop& desktop, const QRect& rect)
{
    QImage image(rect.size(), QImage::Format_RGB32);
    const Rect area{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    if (!desktop.Capture(area, image.bits(), image.bytesPerLine())) return {};
    return image;
}

// How many of the icon's opaque pixels, painted over the whole of `shown` as the tray paints it,
// differ from `shown`; -1 when the icon has fewer than 40 opaque pixels there (nothing to compare).
int IconPixelsMissing(const QIcon& icon, const QImage& shown)
{
    QImage painted(shown.size(), QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        icon.paint(&painter, painted.rect());
    }
    int opaque = 0;
    int missing = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb want = painted.pixel(x, y);
            if (qAlpha(want) != 255) continue;
            ++opaque;
            const QRgb got = shown.pixel(x, y);
            if (std::abs(qRed(got) - qRed(want)) > 8 || std::abs(qGreen(got) - qGreen(want)) > 8 ||
                std::abs(qBlue(got) - qBlue(want)) > 8)
                ++missing;
        }
    return opaque < 40 ? -1 : missing;
}

class TrayTest : public X11Fixture
{
  protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "the display has a tray of its own";
        // The settings file goes to a folder of this test's own.
        OverrideProgramFolder(folder.Path());
    }

    void TearDown() override
    {
        dialog.reset();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        StopTray();
        OverrideProgramFolder({});
    }

    // Starts trayer at the top right of the screen and waits until it owns the tray.
    bool StartTray()
    {
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty()) return false;
        tray.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                            QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                            QStringLiteral("--height"), QStringLiteral("32")});
        return tray.waitForStarted(5000) &&
               WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000);
    }

    void StopTray()
    {
        if (tray.state() == QProcess::NotRunning) return;
        tray.terminate();
        if (!tray.waitForFinished(5000)) {
            tray.kill();
            tray.waitForFinished(5000);
        }
        // What comes next must not see the tray it left.
        WaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); });
    }

    void WriteSettings(bool minimizeToTray)
    {
        TempFolder::Write(folder.File("Glimmerhob.ini"), std::string("[OPTIONS]\r\nMinimizeToTray=") +
                                                             (minimizeToTray ? "1" : "0") + "\r\n");
    }

    // The main window as the program opens it, with "Minimize to tray" as given.
    void OpenWindow(bool minimizeToTray)
    {
        WriteSettings(minimizeToTray);
        auto host = std::make_unique<VirtualTimerHost>();
        timers = host.get();
        dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::move(host));
        dialog->move(120, 90);
        dialog->show();
        dialog->activateWindow(); // with no window manager nobody else gives it the focus
        ASSERT_TRUE(WaitFor([&] { return dialog->isActiveWindow(); })) << "the window never became active";
    }

    // The icon's place on the screen once it is docked; empty when it is not.
    QRect DockedIcon(const CSystemTray& icon)
    {
        QRect place;
        WaitFor([&] {
            place = icon.Icon() ? icon.Icon()->geometry() : QRect();
            return !place.isEmpty();
        });
        return place;
    }

    // The real program's main window once it shows, or 0.
    WindowId ProgramWindow()
    {
        for (const WindowInfo& info : desktop->ListWindows())
            if (info.title == CGlimmerhobDlg::kTitle && info.visible) return info.id;
        return 0;
    }

    // Trayer's panel at the top right of the screen; it grows to hold the icons docked in it.
    Rect TrayPanel()
    {
        WindowInfo panel;
        const Point screen = desktop->ScreenSize();
        if (!desktop->GetWindowInfo(desktop->WindowAt({screen.x - 1, 1}), panel) ||
            panel.className != "trayer")
            return {};
        return panel.rect;
    }

    WindowInfo X11Info()
    {
        WindowInfo info;
        desktop->GetWindowInfo(WindowId(dialog->winId()), info);
        return info;
    }

    TempFolder folder;
    QProcess tray;
    QProcess program; // the real quorrel, where a test starts it
    VirtualTimerHost* timers = nullptr;
    std::unique_ptr<CGlimmerhobDlg> dialog;
};

#define START_TRAY_OR_SKIP()                                                                                 \
    do {                                                                                                     \
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())                              \
            GTEST_SKIP() << "trayer is missing";                                                             \
        ASSERT_TRUE(StartTray()) << "trayer did not take the tray";                                          \
    } while (false)

TEST_F(TrayTest, IconDocksInTheTrayWithItsPictureAndTip)
{
    START_TRAY_OR_SKIP();
    OpenWindow(true);
    CSystemTray& icon = dialog->Tray();
    ASSERT_TRUE(icon.IsEnabled());
    EXPECT_FALSE(icon.IsHidden()) << "Minimize to tray shows the icon from the start";
    EXPECT_EQ(icon.Icon()->toolTip(), QStringLiteral("Quorrel"));

    const QRect place = DockedIcon(icon);
    ASSERT_FALSE(place.isEmpty()) << "the icon never docked";
    // Docked means inside trayer's panel, not a window of its own at the corner.
    WindowInfo panel;
    ASSERT_TRUE(desktop->GetWindowInfo(desktop->WindowAt({place.center().x(), place.center().y()}), panel));
    EXPECT_EQ(panel.className, "trayer");
    const QRect panelRect(panel.rect.left, panel.rect.top, panel.rect.Width(), panel.rect.Height());
    EXPECT_TRUE(panelRect.contains(place)) << "icon outside the panel";

    QImage shown;
    const bool drawn = WaitFor([&] {
        shown = Capture(*desktop, place);
        return IconPixelsMissing(icon.Icon()->icon(), shown) == 0;
    });
    SaveArtifact(Capture(*desktop, panelRect.adjusted(-40, 0, 0, 8)), QStringLiteral("tray-icon"));
    EXPECT_TRUE(drawn) << IconPixelsMissing(icon.Icon()->icon(), shown)
                       << " of the icon's pixels are not shown";
}

TEST_F(TrayTest, RightClickShowsTheMenuWithRestoreInBoldAndExitEndsTheProgram)
{
    START_TRAY_OR_SKIP();
    OpenWindow(true);
    CSystemTray& icon = dialog->Tray();
    const QRect place = DockedIcon(icon);
    ASSERT_FALSE(place.isEmpty()) << "the icon never docked";
    // From the tray, as a user would: the window is hidden there first (minimising is the window
    // manager's; without one the window stays open).
    if (desktop->HasWindowManager()) {
        Minimise(WindowId(dialog->winId()));
        ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); })) << "minimising did not hide the window";
    }

    QMenu* menu = icon.Menu();
    ASSERT_NE(menu, nullptr);
    Click(*desktop, place.center(), MouseButton::Right);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); })) << "no menu";
    desktop->MoveCursor({place.center().x(), place.center().y() - 2}); // not over an item
    QImage open;
    WaitFor([&] {
        open = GrabFromScreen(*menu);
        return !open.isNull() && open.pixel(open.width() / 2, open.height() / 2) != qRgb(0, 0, 0);
    });
    SaveArtifact(open, QStringLiteral("tray-menu"));

    std::vector<std::string> items;
    for (const QAction* action : menu->actions())
        items.push_back(action->isSeparator()
                            ? "-"
                            : action->text().toStdString() + " " + std::to_string(action->data().toInt()) +
                                  (action->font().bold() ? " bold" : ""));
    EXPECT_EQ(items, (std::vector<std::string>{"&Restore 61728 bold", "-", "&Options... 32771", "-",
                                               "&Exit 57665"}));
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->data().toInt(), cmd::ID_TRAY_RESTORE);

    // Exit with the pointer, as the user chooses it; the program's loop ends.
    QAction* exitItem = menu->actions().back();
    Click(*desktop, menu->mapToGlobal(menu->actionGeometry(exitItem).center()), MouseButton::Left);
    EXPECT_TRUE(ExecEndsWithin()) << "the program did not end";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(timers->IsTimerSet(cmd::kTimerHintTick)) << "the window was not closed";
}

TEST_F(TrayTest, DoubleClickOnTheIconRestoresAWindowHiddenByMinimising)
{
    if (!desktop->HasWindowManager()) GTEST_SKIP() << "only a window manager minimises";
    START_TRAY_OR_SKIP();
    OpenWindow(true);
    const QRect place = DockedIcon(dialog->Tray());
    ASSERT_FALSE(place.isEmpty()) << "the icon never docked";
    const QRect before = dialog->geometry();

    Minimise(WindowId(dialog->winId()));
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); })) << "minimising did not hide the window";
    EXPECT_TRUE(WaitFor([&] { return !X11Info().visible; })) << "the window is still on the screen";
    // "Minimize to tray" turned off while hidden: the icon stays, as the way back.
    dialog->m_options.MinimizeToTray = 0;
    dialog->ApplyOptions(false);
    EXPECT_FALSE(dialog->Tray().IsHidden());

    // Again where a window manager still held the pointer for the first one (seen rarely, on a
    // loaded machine, right after openbox minimised the window).
    bool restored = false;
    for (int attempt = 0; attempt < 2 && !restored; ++attempt) {
        Click(*desktop, place.center(), MouseButton::Left, 2);
        restored = WaitFor([&] { return dialog->isVisible() && !dialog->isMinimized(); }, 2000);
    }
    ASSERT_TRUE(restored) << "the double click did not restore the window";
    EXPECT_TRUE(WaitFor([&] { return X11Info().visible && !X11Info().minimised; }));
    EXPECT_EQ(dialog->geometry(), before) << "the window came back elsewhere";
    if (desktop->HasWindowManager()) {
        EXPECT_TRUE(WaitFor([&] {
            return desktop->ForegroundWindow() == WindowId(dialog->winId()) && dialog->isActiveWindow();
        })) << "not brought to the foreground";
    }
    EXPECT_TRUE(dialog->Tray().IsHidden()) << "without Minimize to tray the restored window keeps no icon";
}

TEST_F(TrayTest, HidingAndShowingTwiceChangeTheIconOnce)
{
    START_TRAY_OR_SKIP();
    CSystemTray icon;
    std::vector<int> sent;
    icon.ShowIcon(); // before Create: nothing
    EXPECT_EQ(icon.Icon(), nullptr);
    ASSERT_TRUE(icon.Create([&](int id) { sent.push_back(id); }, QString(200, QLatin1Char('x')),
                            LoadAppIcon(), cmd::IDI_TRAY));
    EXPECT_EQ(icon.Icon()->toolTip().size(), CSystemTray::kMaxTipLength);
    ASSERT_FALSE(DockedIcon(icon).isEmpty());

    icon.HideIcon();
    icon.HideIcon();
    EXPECT_TRUE(icon.IsHidden());
    EXPECT_FALSE(icon.Icon()->isVisible());
    EXPECT_TRUE(WaitFor([&] { return icon.Icon()->geometry().isEmpty(); })) << "still in the tray";
    icon.ShowIcon();
    const QRect place = DockedIcon(icon);
    ASSERT_FALSE(place.isEmpty()) << "one ShowIcon after two HideIcon brings it back";
    const WindowId docked = desktop->WindowAt({place.center().x(), place.center().y()});
    icon.ShowIcon();
    EXPECT_FALSE(icon.IsHidden());
    EXPECT_EQ(icon.Icon()->geometry(), place);
    EXPECT_EQ(desktop->WindowAt({place.center().x(), place.center().y()}), docked);

    icon.RemoveIcon();
    EXPECT_FALSE(icon.IsEnabled());
    EXPECT_TRUE(WaitFor([&] { return icon.Icon()->geometry().isEmpty(); })) << "still in the tray";
    icon.ShowIcon(); // after RemoveIcon: nothing
    EXPECT_FALSE(icon.Icon()->isVisible());
    EXPECT_TRUE(sent.empty());
}

// The default item, by position or by command, is what a double click sends and what the menu
// shows in bold; a separator or an item the menu lacks is refused.
TEST_F(TrayTest, DefaultItemIsWhatADoubleClickSends)
{
    START_TRAY_OR_SKIP();
    CSystemTray icon;
    std::vector<int> sent;
    ASSERT_TRUE(icon.Create([&](int id) { sent.push_back(id); }, QStringLiteral("Quorrel"), LoadAppIcon(),
                            cmd::IDI_TRAY));
    struct Case
    {
        int item;
        bool byPosition;
        bool accepted;
        int sends; // 0: nothing
    };
    const Case cases[] = {
        {0, true, true, cmd::ID_TRAY_RESTORE}, // as created
        {2, true, true, cmd::ID_PROGRAM_OPTIONS},
        {cmd::ID_APP_EXIT, false, true, cmd::ID_APP_EXIT},
        {cmd::ID_TRAY_RESTORE, false, true, cmd::ID_TRAY_RESTORE},
        {cmd::ID_TRAY_RESTORE, false, true, cmd::ID_TRAY_RESTORE}, // the same pair again
        {1, true, false, 0},                                       // a separator
        {5, true, false, 0},
        {-1, true, false, 0},
        {cmd::ID_APP_ABOUT, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + (c.byPosition ? " by position" : " by command"));
        EXPECT_EQ(icon.SetMenuDefaultItem(c.item, c.byPosition), c.accepted);
        sent.clear();
        emit icon.Icon()->activated(QSystemTrayIcon::DoubleClick);
        emit icon.Icon()->activated(QSystemTrayIcon::Trigger); // a single click sends nothing
        EXPECT_EQ(sent, c.sends ? std::vector<int>{c.sends} : std::vector<int>{});
        const QAction* chosen = icon.Menu()->defaultAction();
        EXPECT_EQ(chosen ? chosen->data().toInt() : 0, c.sends);
        int bold = 0;
        for (const QAction* action : icon.Menu()->actions())
            bold += action->font().bold() ? 1 : 0;
        EXPECT_EQ(bold, c.sends ? 1 : 0);
    }
}

// Also where the tray goes away after the icon was added (its panel ended): no icon can bring the
// window back from there, and a window hidden in it when it goes comes back minimised.
TEST_F(TrayTest, WithNoTrayTheWindowMinimisesNormally)
{
    if (!desktop->HasWindowManager()) GTEST_SKIP() << "only a window manager minimises";
    enum class Tray { None, GoneBeforeMinimise, GoneWhileHiddenInIt };
    for (const Tray way : {Tray::None, Tray::GoneBeforeMinimise, Tray::GoneWhileHiddenInIt}) {
        SCOPED_TRACE(int(way));
        if (way != Tray::None) {
            if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) continue;
            ASSERT_TRUE(StartTray()) << "trayer did not take the tray";
        }
        OpenWindow(true);
        EXPECT_EQ(dialog->Tray().IsEnabled(), way != Tray::None);
        if (way == Tray::GoneBeforeMinimise) StopTray();
        Minimise(WindowId(dialog->winId()));
        if (way == Tray::GoneWhileHiddenInIt) {
            ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }))
                << "minimising did not hide the window";
            StopTray();
        }
        ASSERT_TRUE(WaitFor([&] { return dialog->isMinimized() && dialog->isVisible(); }))
            << "hidden with no icon to bring it back";
        EXPECT_TRUE(WaitFor([&] { return X11Info().minimised; })) << "not minimised on the screen";
        EXPECT_TRUE(X11Info().visible);
        dialog.reset();
    }
}

// The real program, started with "Minimize to tray" set: its icon is in the tray from the start,
// minimising hides its window there, and Exit in the icon's menu ends it.
TEST_F(TrayTest, TheProgramEndsWhenExitIsChosenInItsIconsMenu)
{
    START_TRAY_OR_SKIP();
    ASSERT_EQ(ProgramWindow(), 0u) << "another Quorrel window is open";
    // A copy of the program in a folder of its own, beside its settings file.
    const std::string copy = folder.File("quorrel");
    std::filesystem::copy_file(QUORREL_PROGRAM, copy);
    WriteSettings(true);
    program.start(QString::fromStdString(copy), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    WindowId window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = ProgramWindow()) != 0; }, 10000)) << "no window";
    Rect panel;
    ASSERT_TRUE(WaitFor(
        [&] {
            panel = TrayPanel();
            return panel.Width() >= 16;
        },
        5000))
        << "no icon in the tray";
    SaveArtifact(Capture(*desktop, QRect(panel.left, panel.top, panel.Width(), panel.Height())),
                 QStringLiteral("tray-program"));
    if (desktop->HasWindowManager()) {
        Minimise(window);
        ASSERT_TRUE(WaitFor([&] {
            WindowInfo info;
            return !desktop->GetWindowInfo(window, info) || !info.visible;
        })) << "minimising did not hide the window";
    }

    // The menu opens at the pointer, over the point just below it.
    const Point icon{(panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2};
    const Point inMenu{icon.x, icon.y + 20};
    const WindowId beforeMenu = desktop->WindowAt(inMenu);
    bool menuOpen = false;
    // Again where a window manager still held the pointer for the first click.
    for (int attempt = 0; attempt < 3 && !menuOpen; ++attempt) {
        desktop->MoveCursor(icon);
        desktop->ButtonDown(MouseButton::Right);
        desktop->ButtonUp(MouseButton::Right);
        menuOpen = WaitFor([&] { return desktop->WindowAt(inMenu) != beforeMenu; }, 1500);
    }
    ASSERT_TRUE(menuOpen) << "no menu";
    desktop->KeyDown('E'); // &Exit
    desktop->KeyUp('E');
    ASSERT_TRUE(program.waitForFinished(5000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return TrayPanel().Width() < 16; })) << "the icon stayed in the tray";
}

} // namespace
