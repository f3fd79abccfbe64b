// The program started with Xft.dpi at 96, 120 and 144 (set through xrdb, as a desktop does)
// keeps the skin's pixel layout: the client area is the menu bar and, below it, every pixel of
// the skin and the button faces, unscaled. Only the menu bar follows the font size. From 168
// dpi on the whole window is drawn at twice the size: every pixel of the skin and the faces a
// 2 x 2 block, the letters drawn at that size, and the buttons answer presses at their place.
// The factor is a whole number, the nearest one with a half rounding down (240 dpi is 2x).
#include "platform/x11/X11Desktop.h"
#include "app/CGlimmerhobDlg.h"
#include "app/ResourcePixmaps.h"
#include "resources/ResourceIds.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"
#include "tests/support/WindowManagerRequests.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {


// Sets the display's resources for the length of a test and puts the old ones back.
class XResources
{
  public:
    XResources() { m_strSaved = Run({"-query"}, {}); }
    ~XResources()
    {
        if (m_strSaved.isEmpty())
            Run({"-remove"}, {});
        else
            Run({"-load"}, m_strSaved);
    }
    void Merge(const QByteArray& lines) { Run({"-merge"}, lines); }

  private:
    static QByteArray Run(const QStringList& arguments, const QByteArray& input)
    {
        QProcess xrdb;
        xrdb.start(QStringLiteral("xrdb"), arguments);
        xrdb.write(input);
        xrdb.closeWriteChannel();
        xrdb.waitForFinished(5000);
        return xrdb.readAllStandardOutput();
    }
    QByteArray m_strSaved;
};

WindowId FindWindow(X11Desktop& desktop)
{
    for (const WindowInfo& info : desktop.ListWindows())
        if (info.title == CGlimmerhobDlg::kTitle && info.visible) return info.id;
    return 0;
}

QImage Capture(X11Desktop& desktop, const Rect& rect)
{
    QImage image(rect.Width(), rect.Height(), QImage::Format_RGB32);
    if (!desktop.Capture(rect, image.bits(), image.bytesPerLine())) return {};
    return image;
}

struct Density
{
    int dpi;
    int factor; // the skin's pixels drawn as factor x factor blocks
};

void PrintTo(const Density& density, std::ostream* out)
{
    *out << density.dpi << " dpi, " << density.factor << "x";
}

class DpiTest : public ::testing::TestWithParam<Density>
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        if (QStandardPaths::findExecutable(QStringLiteral("xrdb")).isEmpty())
            GTEST_FAIL() << "xrdb is missing";
        std::string error;
        desktop = X11Desktop::Open(nullptr, error);
        ASSERT_TRUE(desktop) << error;
        ASSERT_EQ(FindWindow(*desktop), 0u) << "another Quorrel window is open";
        // A copy of the program in a folder of its own, so its settings file would land there.
        program = folder.File("quorrel");
        std::filesystem::copy_file(QUORREL_PROGRAM, program);
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Starts the program with the display's Xft.dpi at `dpi` and waits for its window.
    WindowId Start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        resources.Merge(QByteArrayLiteral("Xft.dpi: ") + QByteArray::number(GetParam().dpi) + '\n');
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program), {});
        if (!process.waitForStarted(5000)) return 0;
        WindowId window = 0;
        WaitFor([&] { return (window = FindWindow(*desktop)) != 0; }, 10000);
        return window;
    }
    // `box` of the skin on the screen, for a client area at `client`: the skin is the
    // client's bottom part, below the menu bar.
    Rect OnScreen(const Rect& client, const skin::Box& box) const
    {
        const int f = GetParam().factor;
        const int top = client.bottom - skin::kHeight * f + box.top * f;
        return {client.left + box.left * f, top, client.left + box.Right() * f, top + box.height * f};
    }

    XResources resources;
    TempFolder folder;
    std::string program;
    std::unique_ptr<X11Desktop> desktop;
    QProcess process;
};

TEST_P(DpiTest, TheSkinKeepsItsPixelsBelowTheMenuBar)
{
    const auto [dpi, factor] = GetParam();
    const WindowId window = Start();
    ASSERT_NE(window, 0u) << "no window at " << dpi;

    const QImage expected = Enlarged(ExpectedClient(0, skin::kHeight, NormalFaces()), factor);
    // The statistics lines and the status slots hold text.
    const std::vector<QRect> texts =
        Enlarged({ToRect(skin::kGamesLine), ToRect(skin::kTokensLine), ToRect(skin::kBestLine),
                  ToRect(skin::StatusSlot(skin::kWidth, skin::kHeight)),
                  ToRect(skin::ClockSlot(skin::kWidth, skin::kHeight))},
                 factor);
    Rect client;
    QImage skinPart;
    WaitFor(
        [&] {
            client = ClientRect(window);
            skinPart = Capture(*desktop, OnScreen(client, {0, 0, skin::kWidth, skin::kHeight}));
            return Masked(skinPart, expected, texts) == expected;
        },
        5000);
    SaveArtifact(Capture(*desktop, client), QStringLiteral("window-dpi-%1").arg(dpi));
    EXPECT_EQ(client.Width(), skin::kWidth * factor);
    const int menuBar = client.Height() - skin::kHeight * factor;
    EXPECT_GE(menuBar, 15 * factor) << "the menu bar sits above the skin";
    EXPECT_EQ(Difference(skinPart, expected, texts), "") << "at " << dpi << " dpi";
    // The written lines are letters of that size, not 1x letters enlarged.
    if (factor > 1)
        for (const QRect& text : {texts[0], texts[3]})
            EXPECT_FALSE(AllBlocks(skinPart, text, factor)) << "enlarged 1x letters at " << text.y();
    RecordProperty("menu_bar_rows", menuBar);

    process.terminate();
    EXPECT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(folder.Listing(), "quorrel ") << "the settings file was written";
}

// Start, then Stop, pressed with the real pointer in the middle of the button where the skin
// shows it; the pointer then moves away, so each face shows unhovered.
TEST_P(DpiTest, StartAndStopAnswerPressesAtTheirPlaceOnTheSkin)
{
    const int factor = GetParam().factor;
    // Play goes to the simulated game, never to the display's windows.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORREL_DESKTOP"), QStringLiteral("sim"));
    const WindowId window = Start(environment);
    ASSERT_NE(window, 0u);
    Rect client;
    ASSERT_TRUE(WaitFor([&] { return (client = ClientRect(window)).Width() == skin::kWidth * factor; }));
    const Rect button = OnScreen(client, skin::kStartButton);
    const Rect clock = OnScreen(client, skin::ClockSlot(skin::kWidth, skin::kHeight));
    const QImage bareClock = Enlarged(LoadBitmapPixmap(res::IDB_PANEL_SKIN)
                                          .toImage()
                                          .copy(ToRect(skin::ClockSlot(skin::kWidth, skin::kHeight))),
                                      factor);
    const auto press = [&] {
        desktop->MoveCursor({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
        desktop->ButtonDown(MouseButton::Left);
        desktop->ButtonUp(MouseButton::Left);
        desktop->MoveCursor({client.right + 20, client.bottom + 20});
    };
    const auto shows = [&](int face) {
        const QImage expected = Enlarged(LoadBitmapPixmap(face).toImage(), factor);
        QImage grab;
        WaitFor([&] { return (grab = Capture(*desktop, button)) == expected; }, 5000);
        return Difference(grab, expected);
    };

    ASSERT_EQ(shows(res::IDB_START), "");
    press();
    EXPECT_EQ(shows(res::IDB_STOP), "") << "play did not start";
    EXPECT_NE(Capture(*desktop, clock), bareClock) << "the clock field shows no time";
    SaveArtifact(Capture(*desktop, client), QStringLiteral("window-dpi-%1-playing").arg(GetParam().dpi));
    press();
    EXPECT_EQ(shows(res::IDB_START), "") << "play did not stop";
    EXPECT_TRUE(WaitFor([&] { return Capture(*desktop, clock) == bareClock; })) << "the clock field kept its time";
}

INSTANTIATE_TEST_SUITE_P(XftDpi, DpiTest,
                         ::testing::Values(Density{96, 1}, Density{120, 1}, Density{144, 1}, Density{167, 1},
                                           Density{168, 2}, Density{192, 2}, Density{240, 2}),
                         [](const ::testing::TestParamInfo<Density>& info) {
                             return "dpi" + std::to_string(info.param.dpi);
                         });

} // namespace
