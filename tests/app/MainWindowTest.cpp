// The main window on a real display: its pixels against the skin and the button faces at the
// places of the layout, each face in each state, Collapse and Expand, every way of closing it,
// and "stays on top". The skin and the text slots are also checked painted at the 2x of a
// dense screen, the slots in both faces "Arial" may be. Screenshots are kept as artifacts.
#include "app/CAboutDlg.h"
#include "app/CBoardView.h"
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/ResourcePixmaps.h"
#include "app/SkinLayout.h"
#include "app/VirtualTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "platform/x11/X11Desktop.h"
#include "resources/ResourceIds.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"
#include "tests/support/WindowManagerRequests.h"
#include "tests/support/X11Fixture.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Where the window writes text: the statistics lines and the two status slots.
std::vector<QRect> TextRects(const CGlimmerhobDlg& dialog)
{
    // The order is relied on: entries 0 to 2 are the statistics lines, 3 the status slot and 4 the
    // clock slot.
    return {ToRect(skin::kGamesLine), ToRect(skin::kTokensLine), ToRect(skin::kBestLine), dialog.SlotRect(0),
            dialog.SlotRect(1)};
}

// Each test gets a dialog on the fixture's desktop, with virtual timers that run only when a test
// drives them, and a settings folder of its own.
class MainWindowTest : public X11Fixture
{
  protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        // Returning here leaves dialog null; TearDown's reset is then harmless.
        if (IsSkipped() || HasFatalFailure()) return;
        // The settings file goes to a folder of this test's own.
        OverrideProgramFolder(folder.Path());
        // The host moves into the dialog; timers keeps a pointer to it that holds only while this
        // dialog lives.
        auto host = std::make_unique<VirtualTimerHost>();
        timers = host.get();
        dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::move(host));
        dialog->move(120, 90);
        dialog->show();
        dialog->activateWindow(); // with no window manager nobody else gives it the focus
        ASSERT_TRUE(WaitFor([&] { return dialog->isActiveWindow(); })) << "the window never became active";
        QCursor::setPos(5, 5); // the pointer away from the buttons
    }

    void TearDown() override
    {
        // The dialog goes while the program folder still points at the test's folder, so whatever
        // it writes on the way out lands where the tests look.
        dialog.reset();
        OverrideProgramFolder({});
    }

    bool HasWindowManager() { return desktop->HasWindowManager(); }

    TempFolder folder;
    VirtualTimerHost* timers = nullptr;
    std::unique_ptr<CGlimmerhobDlg> dialog;
};

TEST_F(MainWindowTest, ExpandedWindowIsTheMenuBarAndTheSkinWithEachButtonOnItsPlace)
{
    QWidget* client = dialog->Client();
    EXPECT_EQ(client->size(), QSize(skin::kWidth, skin::kHeight));
    // The menu bar's height depends on the font, so the skin's place is taken from it rather than
    // fixed.
    EXPECT_EQ(client->pos(), QPoint(0, dialog->MenuBar()->height()))
        << "the skin sits right below the menu bar";
    EXPECT_EQ(dialog->size(), QSize(skin::kWidth, dialog->MenuBar()->height() + skin::kHeight));
    for (const ButtonFaces& faces : kFirstFaces) {
        EXPECT_EQ(dialog->Button(faces.control)->geometry(), ToRect(faces.place)) << faces.control;
        EXPECT_EQ(dialog->Button(faces.control)->BitmapIds(), faces.ids) << faces.control;
    }
    EXPECT_EQ(dialog->BoardView()->geometry(), QRect(0, 0, skin::kWidth, skin::kBoardHeight));
    EXPECT_TRUE(dialog->BoardView()->isVisible());
    // The second corner less one makes the right and bottom edges exclusive: slot 0 is 158 x 15
    // pixels from (9, 308).
    EXPECT_EQ(dialog->SlotRect(0), QRect(QPoint(9, 308), QPoint(167, 323) - QPoint(1, 1)));
    EXPECT_EQ(dialog->SlotRect(1), QRect(QPoint(158, 308), QPoint(227, 323) - QPoint(1, 1)));
    // The product's full name, whole as window lists read it (the narrow title bar cuts it).
    WindowInfo listed;
    ASSERT_TRUE(desktop->GetWindowInfo(WindowId(dialog->winId()), listed));
    EXPECT_EQ(listed.title, "Quorrel 2.3 - Zentava Version");

    const QImage expected = ExpectedClient(0, skin::kHeight, NormalFaces());
    const std::vector<QRect> texts = TextRects(*dialog);
    // Text rows are ignored while the rest of the client is awaited; the written lines are checked
    // on their own below.
    const QImage grab = GrabWhenEqual(*client, expected, texts);
    SaveArtifact(GrabFromScreen(*dialog), QStringLiteral("window-expanded"));
    EXPECT_EQ(Difference(grab, expected, texts), "");
    // The three statistics lines and the status line are written.
    for (const QRect& text :
         {ToRect(skin::kGamesLine), ToRect(skin::kTokensLine), ToRect(skin::kBestLine), dialog->SlotRect(0)})
        EXPECT_TRUE(DiffersIn(grab, expected, text)) << "nothing written at " << text.x() << ", " << text.y();
}

// The checks of the client's painting, at each whole factor a screen draws it at (device
// pixels; the 1x layout's rows and columns are found by dividing by the factor).
class ScaledMainWindowTest : public MainWindowTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ScaledMainWindowTest, TheClientPaintsTheSkinAndTheFacesInBlocksAndTheLettersAtFullSize)
{
    const int factor = GetParam();
    // The client is rendered off screen at this factor, so the scaled case needs no dense display.
    const QImage painted = PaintedAt(*dialog->Client(), factor);
    SaveArtifact(painted, QStringLiteral("client-%1x").arg(factor));
    const std::vector<QRect> texts = Enlarged(TextRects(*dialog), factor);
    EXPECT_EQ(Difference(painted, Enlarged(ExpectedClient(0, skin::kHeight, NormalFaces()), factor), texts),
              "");
    // At factor 1 every 1 x 1 block is one colour, so the letter check would prove nothing.
    if (factor == 1) return;
    // The three statistics lines and the status line are written (the clock field is empty).
    for (const QRect& text : {texts[0], texts[1], texts[2], texts[3]})
        EXPECT_FALSE(AllBlocks(painted, text, factor))
            << "enlarged 1x letters at " << text.x() << ", " << text.y();
}

TEST_P(ScaledMainWindowTest, SlotTextIsCentredInItsStripClearOfTheFrame)
{
    const int factor = GetParam();
    const QImage skin = Enlarged(ExpectedClient(0, skin::kHeight, NormalFaces()), factor);
    const std::pair<int, const char*> texts[] = {
        {0, "Waiting"}, {0, "Playing"}, {0, "Game Not Found"}, {1, "0:01:23"}};
    // The window asks for "Arial": fontconfig gives Liberation Sans where fonts-liberation is
    // installed, DejaVu Sans (the suites' own, tests/app/fonts.conf) otherwise.
    for (const QString& face : {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}) {
        SCOPED_TRACE(face.toStdString());
        // Setting the face directly lets both fonts "Arial" may resolve to be checked on any
        // machine that has them.
        dialog->SetSkinFont(face, 10, false, false);
        ASSERT_EQ(QFontInfo(*dialog->SkinFont()).family().toStdString(), face.toStdString())
            << "not installed: scripts/lib/deps.sh installs it";
        for (const auto& [slot, text] : texts) {
            SCOPED_TRACE(text);
            dialog->SetStatusText(slot, QString::fromUtf8(text));
            const QRect rect = Enlarged(dialog->SlotRect(slot), factor);
            // The rows where the client as painted differs from the bare skin: first and last.
            const auto [first, last] = InkSpan(PaintedAt(*dialog->Client(), factor), skin, rect, Qt::Vertical);
            ASSERT_GE(first, 0) << "nothing written";
            // Dividing by the factor compares 1x rows: at 2x a slot at rows 616 to 645 needs its
            // last ink row at 643 or above, clear of 1x row 322.
            EXPECT_LT(last / factor, rect.bottom() / factor) << "ink on the slot's last row, against the frame";
            EXPECT_GT(first / factor, rect.top() / factor) << "ink on the slot's first row";
            // The ink's centre stays within a factor of the slot's centre: rows 616 to 645 sum to
            // 1261, ink from 620 to 640 sums to 1260, and 1 is within 4.
            EXPECT_LE(std::abs((first + last) - (rect.top() + rect.bottom())), 2 * factor)
                << "ink from row " << first << " to " << last << " in rows " << rect.top() << " to "
                << rect.bottom();
        }
        SaveArtifact(PaintedAt(*dialog, factor),
                     QStringLiteral("window-slot-texts-%1-%2x").arg(face.section(QLatin1Char(' '), 0, 0)).arg(factor));
    }
}

INSTANTIATE_TEST_SUITE_P(Factor, ScaledMainWindowTest, ::testing::Values(1, 2));

TEST_F(MainWindowTest, ARightClickShowsTheWindowMenuWhoseAboutItemRunsTheAboutBox)
{
    QMenu* menu = dialog->SystemMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    // The About item is expected last, with a separator right before it.
    QAction* about = actions.back();
    EXPECT_EQ(about->text(), QStringLiteral("&About Quorrel..."));
    EXPECT_EQ(about->data().toInt(), cmd::IDM_ABOUTBOX);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());

    // On the board, on a button and on the status strip: the menu opens where the click was.
    const QPoint places[] = {{110, 100}, ToRect(skin::kStartButton).center(), {60, 315}};
    // Places are client coordinates; the right click goes through the desktop, and the menu must
    // open at the global point clicked.
    for (const QPoint& place : places) {
        SCOPED_TRACE(place.y());
        const QPoint at = dialog->Client()->mapToGlobal(place);
        desktop->MoveCursor({at.x(), at.y()});
        desktop->ButtonDown(MouseButton::Right);
        desktop->ButtonUp(MouseButton::Right);
        EXPECT_TRUE(WaitFor([&] { return menu->isVisible(); })) << "no menu";
        EXPECT_EQ(menu->pos(), at);
        menu->hide();
        // Waiting for the menu to close makes the next place's visibility check start fresh.
        WaitFor([&] { return !menu->isVisible(); });
    }

    QString title;
    // Queued before trigger() so that it runs inside the event loop the About box runs; it waits
    // for the box, keeps its title and presses OK, which lets trigger() return with the title set.
    QTimer::singleShot(0, [&] {
        WaitFor([] { return dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget()) != nullptr; });
        if (auto* box = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->OkButton()->click();
        }
    });
    about->trigger();
    EXPECT_EQ(title, QStringLiteral("About Quorrel"));
}

// What the window manager reads from the window: its size hints, the Motif hints Qt sets for
// the title bar's buttons, and the actions the manager then allows.
struct ManagerHints
{
    bool fixedSize = false; // WM_NORMAL_HINTS minimum and maximum both set and equal
    QSize size;
    // -1 stays when the property is absent or its flag bit for that field is clear.
    long motifFunctions = -1;
    long motifDecorations = -1;
    std::vector<std::string> allowed;
};

ManagerHints ReadManagerHints(WId window)
{
    ManagerHints hints;
    // A connection of its own, closed by the deleter on every return; without a display the
    // defaults come back.
    std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display) return hints;
    XSizeHints size{};
    long supplied = 0;
    // Both the minimum and the maximum must be given for the size to count as fixed.
    if (XGetWMNormalHints(display.get(), Window(window), &size, &supplied) && (size.flags & PMinSize) &&
        (size.flags & PMaxSize)) {
        hints.fixedSize = size.min_width == size.max_width && size.min_height == size.max_height;
        hints.size = QSize(size.max_width, size.max_height);
    }
    const auto read = [&](const char* name, Atom type, auto&& use) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display.get(), Window(window), XInternAtom(display.get(), name, False), 0, 64,
                               False, type, &actual, &format, &count, &after, &data) == 0 &&
            data && format == 32)
            use(reinterpret_cast<const long*>(data), count);
        if (data) XFree(data);
    };
    read("_MOTIF_WM_HINTS", AnyPropertyType, [&](const long* v, unsigned long n) {
        // The first word holds flags: bit 1 says the functions word is set, bit 2 the decorations
        // word.
        if (n < 3) return;
        if (v[0] & 1) hints.motifFunctions = v[1];
        if (v[0] & 2) hints.motifDecorations = v[2];
    });
    read("_NET_WM_ALLOWED_ACTIONS", XA_ATOM, [&](const long* v, unsigned long n) {
        for (unsigned long i = 0; i < n; ++i) {
            char* name = XGetAtomName(display.get(), Atom(v[i]));
            if (!name) continue;
            hints.allowed.emplace_back(name);
            XFree(name);
        }
    });
    return hints;
}

TEST_F(MainWindowTest, TheWindowManagerIsToldTheWindowHasOneSizeAndNoMaximise)
{
    // Motif's maximise bits for functions and decorations, and bit 1, which in either word stands
    // for all of them.
    constexpr long kMotifMaximiseFunction = 1 << 4, kMotifMaximiseDecoration = 1 << 6, kMotifAll = 1;
    const auto check = [&](const char* state) {
        SCOPED_TRACE(state);
        ManagerHints hints;
        // Polled, since the hints can reach the server after the resize, and they must match the
        // window's current size: after Collapse, the shorter one.
        EXPECT_TRUE(WaitFor([&] {
            hints = ReadManagerHints(dialog->winId());
            return hints.fixedSize && hints.size == dialog->size();
        })) << "size hints " << hints.size.width() << " x " << hints.size.height() << " for a window of "
            << dialog->width() << " x " << dialog->height();
        ASSERT_GE(hints.motifFunctions, 0) << "no Motif hints";
        EXPECT_EQ(hints.motifFunctions & (kMotifMaximiseFunction | kMotifAll), 0);
        EXPECT_EQ(hints.motifDecorations & (kMotifMaximiseDecoration | kMotifAll), 0);
        // Allowed actions are written by a window manager, so without one only the window's own
        // hints are checked.
        if (!HasWindowManager()) return;
        for (const char* action :
             {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_EQ(std::count(hints.allowed.begin(), hints.allowed.end(), action), 0) << action;
    };
    check("expanded");
    dialog->Button(cmd::IDC_COLLAPSE)->click();
    check("collapsed");
}

TEST_F(MainWindowTest, EveryFaceShowsInItsState)
{
    // The start button's second set (automatic play running) and the collapse button's second
    // set (collapsed) are shown on the same buttons.
    std::vector<ButtonFaces> sets(kFirstFaces.begin(), kFirstFaces.end());
    sets.push_back({cmd::IDC_START,
                    {res::IDB_STOP, res::IDB_STOP_HOVER, res::IDB_STOP_PRESSED, res::IDB_STOP_DISABLED},
                    skin::kStartButton});
    sets.push_back(
        {cmd::IDC_COLLAPSE,
         {res::IDB_EXPAND, res::IDB_EXPAND_HOVER, res::IDB_EXPAND_PRESSED, res::IDB_EXPAND_DISABLED},
         skin::kCollapseButton});
    // Each set is put on its button and shown in the order normal, hover, pressed, disabled; each
    // step undoes what the one before it set up.
    for (const ButtonFaces& set : sets) {
        CBitmapBtn* button = dialog->Button(set.control);
        button->SetBitmaps(set.ids[0], set.ids[1], set.ids[2], set.ids[3]);
        const std::array<std::function<void()>, 4> enter = {
            [] { QCursor::setPos(5, 5); },
            [&] { QCursor::setPos(button->mapToGlobal(button->rect().center())); },
            [&] {
                QCursor::setPos(5, 5);
                button->setDown(true);
            },
            [&] {
                button->setDown(false);
                button->setEnabled(false);
            }};
        const std::array<CBitmapBtn::FaceIndex, 4> states = {CBitmapBtn::kNormal, CBitmapBtn::kHover,
                                                             CBitmapBtn::kPressed, CBitmapBtn::kDisabled};
        for (std::size_t state = 0; state < states.size(); ++state) {
            enter[state]();
            // The button must first report the face, then the screen must show that bitmap pixel
            // for pixel.
            EXPECT_TRUE(WaitFor([&] { return button->CurrentFace() == states[state]; }))
                << "button " << set.control << " never showed face " << set.ids[state];
            const QImage face =
                LoadBitmapPixmap(set.ids[state]).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage grab = GrabWhenEqual(*button, face);
            SaveArtifact(grab, QStringLiteral("face-%1").arg(set.ids[state]));
            EXPECT_EQ(Difference(grab, face), "") << "face " << set.ids[state];
        }
        // Re-enabled so the next set, which may be on the same button, starts from the normal
        // face.
        button->setEnabled(true);
    }
}

TEST_F(MainWindowTest, CollapseAndExpandMoveEverythingBackToTheSamePixelsAndWriteOnlyTheExpandedKey)
{
    QWidget* client = dialog->Client();
    const QRect frame = dialog->geometry();
    const QImage expanded = ExpectedClient(0, skin::kHeight, NormalFaces());
    const std::vector<QRect> expandedTexts = TextRects(*dialog);
    GrabWhenEqual(*client, expanded, expandedTexts);

    dialog->Button(cmd::IDC_COLLAPSE)->click();
    EXPECT_FALSE(dialog->IsExpanded());
    // The height shrinks by kCollapseOffset while the top-left corner stays put.
    EXPECT_TRUE(WaitFor([&] { return dialog->height() == frame.height() - skin::kCollapseOffset; }));
    EXPECT_EQ(dialog->geometry().topLeft(), frame.topLeft());
    EXPECT_EQ(client->size(), QSize(skin::kWidth, skin::kHeight - skin::kCollapseOffset));
    EXPECT_FALSE(dialog->BoardView()->isVisible());
    for (const ButtonFaces& faces : kFirstFaces)
        EXPECT_EQ(dialog->Button(faces.control)->geometry(),
                  ToRect(faces.place.Moved(0, -skin::kCollapseOffset)));
    EXPECT_EQ(dialog->Button(cmd::IDC_COLLAPSE)->text(), QStringLiteral("Expand"));
    const int height = skin::kHeight - skin::kCollapseOffset;
    // The status line and the clock field follow the bottom edge.
    EXPECT_EQ(dialog->SlotRect(0).top(), height - 20);
    EXPECT_EQ(dialog->SlotRect(1).top(), height - 20);
    // The collapsed client is the skin from row kCollapseOffset on, with the Expand face on the
    // collapse button.
    const QImage collapsed =
        ExpectedClient(skin::kCollapseOffset, height,
                       {res::IDB_SHOWHINT, res::IDB_PLAYHINT, res::IDB_START, res::IDB_EXPAND});
    const std::vector<QRect> collapsedTexts = {dialog->SlotRect(0), dialog->SlotRect(1)};
    QImage grab = GrabWhenEqual(*client, collapsed, collapsedTexts);
    SaveArtifact(GrabFromScreen(*dialog), QStringLiteral("window-collapsed"));
    EXPECT_EQ(Difference(grab, collapsed, collapsedTexts), "");
    const std::string ini = folder.File("Glimmerhob.ini");
    // Only the window section is written, and only after the click: the file holds nothing else.
    EXPECT_EQ(NonEmptyLines(ini), (std::vector<std::string>{"[WINDOW]", "EXPANDED=0"}));

    dialog->Button(cmd::IDC_COLLAPSE)->click();
    EXPECT_TRUE(dialog->IsExpanded());
    // Expanding restores the saved geometry exactly, position and size.
    EXPECT_TRUE(WaitFor([&] { return dialog->geometry() == frame; }));
    EXPECT_EQ(dialog->geometry(), frame);
    EXPECT_TRUE(dialog->BoardView()->isVisible());
    EXPECT_EQ(dialog->Button(cmd::IDC_COLLAPSE)->text(), QStringLiteral("Collapse"));
    grab = GrabWhenEqual(*client, expanded, expandedTexts);
    EXPECT_EQ(Difference(grab, expanded, expandedTexts), "");
    EXPECT_EQ(NonEmptyLines(ini), (std::vector<std::string>{"[WINDOW]", "EXPANDED=1"}));
    // The settings file is the only thing written into the folder.
    EXPECT_EQ(folder.Listing(), "Glimmerhob.ini ");
}

TEST_F(MainWindowTest, AnotherStartOpensExpandedWhateverTheFileSays)
{
    dialog->Button(cmd::IDC_COLLAPSE)->click();
    ASSERT_FALSE(dialog->IsExpanded());
    // The old window goes first, so only one exists when the file's EXPANDED=0 would be read.
    dialog.reset();
    dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::make_unique<VirtualTimerHost>());
    EXPECT_TRUE(dialog->IsExpanded());
    EXPECT_EQ(dialog->Client()->height(), skin::kHeight);
}

TEST_F(MainWindowTest, StartsTheHintTickTheFrontTimerAndWithAlwaysHintTheHintTimeout)
{
    // Periods are in milliseconds.
    EXPECT_EQ(timers->Period(cmd::kTimerHintTick), 900u);
    EXPECT_EQ(timers->Period(cmd::kTimerFront), 5000u);
    // AlwaysHint is on by default: the start shows a hint, and its timeout runs.
    EXPECT_EQ(timers->Period(cmd::kTimerHintTimeout), 2000u);
    for (const int id : {cmd::kTimerWatchdog, cmd::kTimerClock, cmd::kTimerPlayHintFollowUp})
        EXPECT_FALSE(timers->IsTimerSet(id)) << id;
}

// Each way of closing ends the program's event loop, stops the hint tick and writes nothing.
struct CloseWay
{
    const char* name;
    // The close box request is handled only where a window manager passes it on; without one that
    // way is skipped.
    bool needsWindowManager;
    std::function<void(CGlimmerhobDlg&, Desktop&)> close;
};

void PressKey(Desktop& desktop, int virtualKey)
{
    desktop.KeyDown(virtualKey);
    desktop.KeyUp(virtualKey);
}

const CloseWay kCloseWays[] = {
    {"close box", true, [](CGlimmerhobDlg& dialog, Desktop&) { RequestClose(WindowId(dialog.winId())); }},
    {"Enter", false, [](CGlimmerhobDlg&, Desktop& desktop) { PressKey(desktop, 0x0D); }},
    {"Escape", false, [](CGlimmerhobDlg&, Desktop& desktop) { PressKey(desktop, 0x1B); }},
    {"Exit", false, [](CGlimmerhobDlg& dialog, Desktop&) { dialog.OnCommand(cmd::ID_APP_EXIT); }},
};

TEST_F(MainWindowTest, EveryWayOfClosingEndsTheProgramAndWritesNothing)
{
    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        if (way.needsWindowManager && !HasWindowManager()) continue;
        // The fixture's dialog serves the first way; each later way gets a new one, since the one
        // before is reset at the end of its turn.
        if (!dialog) {
            auto host = std::make_unique<VirtualTimerHost>();
            // The old host died with its dialog, so timers must point at the new one.
            timers = host.get();
            dialog = std::make_unique<CGlimmerhobDlg>(*desktop, std::move(host));
            dialog->show();
            dialog->activateWindow();
        }
        ASSERT_TRUE(WaitFor([&] { return dialog->isActiveWindow(); }));
        // Queued with the dialog as context, so the close happens inside exec() and can end that
        // loop before the guard does.
        QTimer::singleShot(0, dialog.get(), [&] { way.close(*dialog, *desktop); });
        EXPECT_TRUE(ExecEndsWithin()) << "the program did not end";
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(timers->IsTimerSet(cmd::kTimerHintTick));
        dialog.reset();
        // The check comes after destruction, so nothing written on the way out is missed either.
        EXPECT_EQ(folder.Listing(), "") << "the settings file was written";
    }
}

TEST_F(MainWindowTest, StaysOnTopChangesThroughTheWindowManagerWithoutRemappingTheWindow)
{
    if (!HasWindowManager()) GTEST_SKIP() << "only a window manager keeps windows on top";
    const auto above = [&] {
        // The window's _NET_WM_STATE list, as the window manager keeps it.
        const auto states = WindowStates(WindowId(dialog->winId()));
        return std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE") != states.end();
    };
    const WId window = dialog->winId();
    EXPECT_TRUE(WaitFor(above)) << "AlwaysOnTop is on by default";
    dialog->m_options.AlwaysOnTop = 0;
    dialog->ApplyTopmost();
    EXPECT_TRUE(WaitFor([&] { return !above(); }));
    dialog->m_options.AlwaysOnTop = 1;
    dialog->ApplyTopmost();
    EXPECT_TRUE(WaitFor(above));
    // An unchanged id means the state changed on the same native window rather than by making it
    // again.
    EXPECT_EQ(dialog->winId(), window) << "the window was made again";
    WindowInfo info;
    ASSERT_TRUE(desktop->GetWindowInfo(WindowId(window), info));
    EXPECT_TRUE(info.visible && !info.minimised);
}

} // namespace
