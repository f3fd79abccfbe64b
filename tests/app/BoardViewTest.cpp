// The board panel painted as the window shows it: the skin's own pixels, the three statistics
// lines, the recognised pieces or else the picture of a non-playing screen with its arrow. The
// pixel checks run at 1x and at the 2x of a dense screen, where every pixel of the 1x picture
// must be a sharp 2 x 2 block and the letters drawn at the full resolution. Each picture is
// kept as an artifact.
#include "app/CBoardView.h"
#include "app/QtCanvas.h"
#include "app/ResourcePixmaps.h"
#include "app/SkinLayout.h"
#include "board/CGlimmerhobBoard.h"
#include "platform/picture/PictureDesktop.h"
#include "resources/ResourceIds.h"
#include "tests/app/GuiHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace {

std::vector<QRect> StatsRects(int factor = 1)
{
    return Enlarged({ToRect(skin::kGamesLine), ToRect(skin::kTokensLine), ToRect(skin::kBestLine)}, factor);
}

class BoardViewTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        board = std::make_unique<CGlimmerhobBoard>(desktop);
        view = std::make_unique<CBoardView>(board.get(), LoadBitmapPixmap(res::IDB_PANEL_SKIN), nullptr);
        background = LoadBitmapPixmap(res::IDB_PANEL_SKIN)
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32)
                         .copy(0, 0, skin::kWidth, skin::kBoardHeight);
    }

    // The background with `draw` done on it through the engine's canvas, as a screen of the
    // test's factor shows it.
    QImage Expected(const std::function<void(Canvas&)>& draw) const
    {
        QImage image = background;
        QtCanvas canvas(image);
        draw(canvas);
        return Enlarged(image, factor);
    }
    // The panel as painted at the test's factor, in device pixels.
    QImage Render()
    {
        QImage panel = view->Render(factor);
        EXPECT_EQ(panel.devicePixelRatio(), factor);
        panel.setDevicePixelRatio(1);
        return panel;
    }
    // The statistics are letters drawn at the factor, not a 1x line enlarged.
    void ExpectSharpLetters(const QImage& panel)
    {
        if (factor == 1) return;
        for (const QRect& line : StatsRects(factor))
            EXPECT_FALSE(AllBlocks(panel, line, factor))
                << "the line at " << line.y() << " is enlarged 1x text";
    }

    int factor = 1;

    PictureDesktop desktop;
    std::unique_ptr<CGlimmerhobBoard> board;
    std::unique_ptr<CBoardView> view;
    QImage background;
};

// The pixel checks, at each whole factor a screen draws the panel at.
class ScaledBoardViewTest : public BoardViewTest, public ::testing::WithParamInterface<int>
{
  protected:
    void SetUp() override
    {
        BoardViewTest::SetUp();
        factor = GetParam();
    }
};

TEST_P(ScaledBoardViewTest, ANewBoardShowsTheBackgroundAndThreeStatisticsLines)
{
    const QImage panel = Render();
    SaveArtifact(panel, QStringLiteral("panel-new-%1x").arg(factor));
    const QImage expected = Enlarged(background, factor);
    EXPECT_EQ(Difference(panel, expected, StatsRects(factor)), "");
    for (const QRect& line : StatsRects(factor))
        EXPECT_TRUE(DiffersIn(panel, expected, line)) << line.y();
    ExpectSharpLetters(panel);
    // Bigger numbers are written, inside their lines.
    board->m_nGames = 123456789;
    const QImage counted = Render();
    const QRect games = Enlarged(ToRect(skin::kGamesLine), factor);
    EXPECT_NE(counted.copy(games), panel.copy(games));
    EXPECT_EQ(Difference(counted, expected, StatsRects(factor)), "");
}

// Digit grouping follows the locale; these tests fix one that groups.
class StatsLineTest : public BoardViewTest
{
  protected:
    void SetUp() override
    {
        BoardViewTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(StatsLineTest, ACountIsWrittenWholeGroupedWhenItFitsPlainAndNarrowerWhenNot)
{
    struct Case
    {
        const char* format;
        int count;
        int width;
        const char* text;
        bool narrower;
    };
    const Case cases[] = {
        {"Tokens: %d", 147610, skin::kTokensLine.width, "Tokens: 147,610", false},
        {"Tokens: %d", 2147483647, skin::kTokensLine.width, "Tokens: 2,147,483,647", false},
        {"Games: %d", 999, skin::kGamesLine.width, "Games: 999", false},
        {"Best: %d", 147610, skin::kBestLine.width, "Best: 147,610", false},
        // Too wide grouped: the separators go first, then the letters narrow.
        {"Games: %d", 2147483647, skin::kGamesLine.width, "Games: 2147483647", true},
        {"Best: %d", 2147483647, skin::kBestLine.width, "Best: 2147483647", true},
        {"Tokens: %d", 147610, 90, "Tokens: 147610", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CBoardView::StatsLine line = CBoardView::FitStatsLine(view->StatsFont(), c.format, c.count, c.width);
        EXPECT_EQ(line.text.toStdString(), c.text);
        const int stretch = line.font.stretch();
        EXPECT_EQ(stretch != QFont::AnyStretch && stretch < 100, c.narrower) << stretch;
        EXPECT_LE(QFontMetrics(line.font).horizontalAdvance(line.text), c.width);
    }
}

class ScaledStatsLineTest : public StatsLineTest, public ::testing::WithParamInterface<int>
{
  protected:
    void SetUp() override
    {
        StatsLineTest::SetUp();
        factor = GetParam();
    }
};

TEST_P(ScaledStatsLineTest, NoLineIsCutAndTheTokensUseTheWholeBar)
{
    const QImage expected = Enlarged(background, factor);
    board->m_nGames = 2147483647;
    board->m_nTokens = 147610;
    board->m_nBest = 2147483647;
    QImage panel = Render();
    SaveArtifact(panel, QStringLiteral("panel-large-counts-%1x").arg(factor));
    const auto tokens = InkSpan(panel, expected, Enlarged(ToRect(skin::kTokensLine), factor), Qt::Horizontal);
    EXPECT_GT(tokens.second / factor, 99) << "the tokens stop where the line used to be cut";
    // Even a line no face fits is squeezed, never cut.
    board->m_strGamesFmt = "Games played since the start: %d";
    panel = Render();
    SaveArtifact(panel, QStringLiteral("panel-squeezed-%1x").arg(factor));
    ExpectSharpLetters(panel);
    for (const QRect& box : StatsRects()) {
        SCOPED_TRACE(box.y());
        // In device pixels; the bounds are the 1x line's columns.
        const auto [first, last] = InkSpan(panel, expected, Enlarged(box, factor), Qt::Horizontal);
        EXPECT_GE(first / factor, box.left());
        EXPECT_LE(first / factor, box.left() + 1);
        // Cut text runs into the line's last column; whole text ends before it.
        EXPECT_GT(last / factor, box.left() + 60);
        EXPECT_LT(last / factor, box.right());
    }
}

TEST_P(ScaledBoardViewTest, TheScreenPictureWithItsArrowComesBeforeThePieces)
{
    board->m_bmpScreenPicture.LoadFromResource(res::IDB_PICTURE_PLAY_AGAIN); // 94 x 24
    board->m_bShowScreenPicture = true;
    board->m_bShowPieces = true;
    Card piece;
    piece.m_nShape = 2;
    piece.m_nColor = 1;
    board->m_snapshot.m_grid[0] = piece; // must not be drawn
    board->m_bHintVisible = true;
    const QImage panel = Render();
    SaveArtifact(panel, QStringLiteral("panel-screen-picture-%1x").arg(factor));
    const QImage expected = Expected([&](Canvas& dc) {
        board->m_bmpScreenPicture.DrawTransparent(dc, 84, 110, 0, false);
        board->m_bmpHintArrow.DrawTransparent(dc, 127, 127, 0, false);
    });
    EXPECT_EQ(Difference(panel, expected, StatsRects(factor)), "");

    board->m_bHintVisible = false;
    const QImage noArrow =
        Expected([&](Canvas& dc) { board->m_bmpScreenPicture.DrawTransparent(dc, 84, 110, 0, false); });
    EXPECT_EQ(Difference(Render(), noArrow, StatsRects(factor)), "");
}

TEST_P(ScaledBoardViewTest, PiecesAndHintArrowsAreTheBoardsOwnDrawing)
{
    for (int place = 0; place < 15; ++place) {
        Card card;
        card.m_nShape = 1 + place % 3;
        card.m_nColor = 1 + place / 3 % 3;
        card.m_nEyes = 1 + place % 3;
        card.m_nStalks = 1 + place / 5;
        board->m_snapshot.m_grid[std::size_t(place)] = card;
    }
    board->m_snapshot.m_held[0] = board->m_snapshot.m_grid[4];
    board->m_snapshot.m_held[1] = board->m_snapshot.m_grid[8];
    board->m_snapshot.AddMove(3);
    board->m_snapshot.AddMove(9);
    board->m_snapshot.AddMove(11);
    board->m_snapshot.m_bReady = true;
    board->m_bHintVisible = true;
    board->m_bShowPieces = true;
    const QImage panel = Render();
    SaveArtifact(panel, QStringLiteral("panel-pieces-%1x").arg(factor));
    EXPECT_EQ(Difference(panel, Expected([&](Canvas& dc) { board->DrawPieces(dc); }), StatsRects(factor)),
              "");
    // The same picture as the engine's own pixel canvas makes: the Qt canvas blends alike.
    if (factor != 1) return; // the 1x picture is checked against the engine's alone
    PixelCanvas pixels(skin::kWidth, skin::kBoardHeight, 0);
    for (int y = 0; y < skin::kBoardHeight; ++y)
        for (int x = 0; x < skin::kWidth; ++x) {
            const QRgb c = background.pixel(x, y);
            CExtBitmap dot;
            dot.Create(1, 1, COLORREF(qBlue(c)) << 16 | COLORREF(qGreen(c)) << 8 | COLORREF(qRed(c)));
            pixels.DrawMasked(x, y, dot, dot.CreateMask(0xFFFFFFFF, true), 0, 0x00FFFFFF);
        }
    board->DrawPieces(pixels);
    const std::vector<QRect> statsRects = StatsRects();
    int differing = 0;
    for (int y = 0; y < skin::kBoardHeight; ++y)
        for (int x = 0; x < skin::kWidth; ++x) {
            const COLORREF c = pixels.Image().GetPixel(x, y);
            const QRgb q = panel.pixel(x, y);
            const bool stats = std::any_of(statsRects.begin(), statsRects.end(),
                                           [&](const QRect& r) { return r.contains(x, y); });
            if (!stats && qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)) != (q | 0xFF000000))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Factor, ScaledBoardViewTest, ::testing::Values(1, 2));
INSTANTIATE_TEST_SUITE_P(Factor, ScaledStatsLineTest, ::testing::Values(1, 2));

} // namespace
