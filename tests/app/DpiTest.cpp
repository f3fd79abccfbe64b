// The program started with Xft.dpi at 96, 120 and 144 (set through xrdb, as a desktop does)
// keeps the skin's pixel layout: the client area is the menu bar and, below it, every pixel of
// the skin and the button faces, unscaled. Only the menu bar follows the font size.
#include "platform/x11/X11Desktop.h"
#include "app/CGlimmerhobDlg.h"
#include "tests/app/GuiHelpers.h"
#include "tests/appcore/TempFolder.h"
#include "tests/support/WindowManagerRequests.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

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

class DpiTest : public ::testing::TestWithParam<int>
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

    TempFolder folder;
    std::string program;
    std::unique_ptr<X11Desktop> desktop;
    QProcess process;
};

TEST_P(DpiTest, TheSkinKeepsItsPixelsBelowTheMenuBar)
{
    const int dpi = GetParam();
    XResources resources;
    resources.Merge(QByteArrayLiteral("Xft.dpi: ") + QByteArray::number(dpi) + '\n');
    process.start(QString::fromStdString(program), {});
    ASSERT_TRUE(process.waitForStarted(5000));
    WindowId window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(*desktop)) != 0; }, 10000))
        << "no window at " << dpi;

    const QImage expected = ExpectedClient(0, skin::kHeight, NormalFaces());
    // The statistics lines and the status slots hold text.
    const std::vector<QRect> texts = {ToRect(skin::kGamesLine), ToRect(skin::kTokensLine),
                                      ToRect(skin::kBestLine),
                                      ToRect(skin::StatusSlot(skin::kWidth, skin::kHeight)),
                                      ToRect(skin::ClockSlot(skin::kWidth, skin::kHeight))};
    Rect client;
    QImage skinPart;
    WaitFor(
        [&] {
            client = ClientRect(window);
            const Rect skinRect{client.left, client.bottom - skin::kHeight, client.right, client.bottom};
            skinPart = Capture(*desktop, skinRect);
            return Masked(skinPart, expected, texts) == expected;
        },
        5000);
    SaveArtifact(Capture(*desktop, client), QStringLiteral("window-dpi-%1").arg(dpi));
    EXPECT_EQ(client.Width(), skin::kWidth);
    const int menuBar = client.Height() - skin::kHeight;
    EXPECT_GE(menuBar, 15) << "the menu bar sits above the skin";
    EXPECT_EQ(Difference(skinPart, expected, texts), "") << "at " << dpi << " dpi";
    RecordProperty("menu_bar_rows", menuBar);

    process.terminate();
    EXPECT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(folder.Listing(), "quorrel ") << "the settings file was written";
}

INSTANTIATE_TEST_SUITE_P(XftDpi, DpiTest, ::testing::Values(96, 120, 144));

} // namespace
