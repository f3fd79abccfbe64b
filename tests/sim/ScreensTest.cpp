// The reference game's non-playing screens, page and cut artwork, checked the way the engine
// looks at them: templates at their fixed places, the game locator's probes around the anchor,
// the digit scan of the game-end number and the locator's reading of the final result.
#include "platform/picture/PictureDesktop.h"
#include "resources/ResourceIds.h"
#include "screen/GameScreen.h"
#include "sim/cut/Cutter.h"
#include "sim/render/PageArt.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "sim/render/ScreenArt.h"
#include "textrecog/ImageOps.h"
#include "textrecog/RegionOps.h"
#include "textrecog/WindowCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using sim::ScreenKind;
using sim::ScreenScene;

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kPureRed = 0x000000FF;

CExtBitmap Template(int id)
{
    CExtBitmap t;
    t.LoadFromResource(id);
    return t;
}

sim::Scene OnScreen(const ScreenScene& screen)
{
    sim::Scene scene;
    scene.screen = screen;
    return scene;
}

// One rendering of the whole page, as a browser window shows it, and its game area.
struct Rendered
{
    CExtBitmap page;
    WindowCapture window;
    CExtBitmap area;
};

// Every channel of every pixel moved by up to +-noise (deterministic), as a lossy display might.
void AddNoise(CExtBitmap& image, int noise)
{
    std::uint32_t state = 12345;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            COLORREF c = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                state = state * 1664525u + 1013904223u;
                const int delta = int(state >> 24) % (2 * noise + 1) - noise;
                const int v = std::clamp(int(image.GetPixel(x, y) >> shift & 0xFF) + delta, 0, 255);
                c |= COLORREF(v) << shift;
            }
            image.SetPixel(x, y, c);
        }
}

Rendered Render(const sim::Scene& scene, const sim::PageLayout& layout = {}, int noise = 0)
{
    CExtBitmap page = sim::RenderWindow(scene, layout);
    if (noise > 0) AddNoise(page, noise);
    Rendered r;
    r.window.Set(ToPixelImage(page));
    r.area = sim::paint::Crop(page, {layout.originX + 20, layout.originY + 50, 514, 420});
    r.page = std::move(page);
    return r;
}

// The page as the only window of a picture desktop, located the way the program locates it.
struct Located
{
    explicit Located(const CExtBitmap& page)
    {
        desktop.SetScreen(page);
        desktop.SetWindows(
            {{1, "Glimmerhob", "Chromium", {0, 0, page.m_nWidth, page.m_nHeight}, true, false}});
        for (int phase = 1; phase <= 6 && !screen.LocateGameArea(); ++phase) {
        }
    }
    PictureDesktop desktop;
    GameScreen screen{desktop};
};

ImagePoint AnchorOf(const sim::PageLayout& layout)
{
    return {layout.originX + 117, layout.originY + 429};
}

// The checks that confirm an orange-and-yellow strip found at `p` is the Play Again button.
bool ConfirmStrip(const WindowCapture& w, ImagePoint p)
{
    const bool dark = CountColorInRegion(w, 0x212121, p.x + 35, p.y - 8, p.x + 140, p.y + 10, 5) >= 50 ||
                      CountColorInRegion(w, 0x000000, p.x + 35, p.y - 8, p.x + 140, p.y + 10, 5) >= 50;
    const bool orange = CountColorInRegion(w, 0x0096FF, p.x + 20, p.y + 12, p.x + 30, p.y + 28, 35) >= 10 ||
                        CountColorInRegion(w, 0x0096FF, p.x + 20, p.y - 23, p.x + 30, p.y - 7, 35) >= 10;
    return dark && orange;
}

std::optional<ImagePoint> FindStrip(const WindowCapture& w, int left, int top, int right, int bottom)
{
    ImagePoint p;
    MatchToleranceScope tolerance(35);
    if (!FindResourceTemplate(w, res::IDB_PLAY_AGAIN_STRIP, left, top, right, bottom, p) &&
        !FindResourceTemplate(w, res::IDB_PLAY_AGAIN_STRIP_HOVER, left, top, right, bottom, p))
        return std::nullopt;
    if (!ConfirmStrip(w, p)) return std::nullopt;
    return p;
}

// The anchor search over one region: the anchor picture, else a confirmed strip.
std::optional<ImagePoint> LocateAnchor(const WindowCapture& w, int left, int top, int right, int bottom)
{
    ImagePoint p;
    {
        MatchToleranceScope tolerance(25);
        if (FindResourceTemplate(w, res::IDB_ANCHOR, left, top, right, bottom, p)) return p;
    }
    return FindStrip(w, left, top, right, bottom);
}

// The engine's digit scan: 50 columns, both digit sets, five columns on after a hit.
int ReadNumber(const CExtBitmap& image, int x, int y, const std::vector<CExtBitmap>& digits)
{
    std::string text;
    for (int cx = x; cx <= x + 49; ++cx)
        for (int d = 0; d < 10; ++d)
            if (digits[d].MatchAt(image, cx, y, kPureRed, 75) ||
                digits[10 + d].MatchAt(image, cx, y, kPureRed, 75)) {
                text += char('0' + d);
                cx += 4;
                break;
            }
    return text.empty() ? 0 : int(std::stoll(text.substr(0, 9)));
}

std::vector<CExtBitmap> DigitTemplates()
{
    std::vector<CExtBitmap> digits;
    for (int d = 0; d < 10; ++d)
        digits.push_back(Template(res::IDB_DIGIT_0 + d));
    for (int d = 0; d < 10; ++d)
        digits.push_back(Template(res::IDB_SCREEN_DIGIT_0 + d));
    return digits;
}

// What each of the screen check's tests answers on one screen.
struct Findings
{
    bool gameEnd = false;
    bool playAgain = false;
    bool transition = false;
    bool okMessage = false;
    int dialogPlaces = 0; // how many of the five dialog places match
    int firstDialog = -1;
    bool playing = false;
};

Findings Examine(const sim::Scene& scene, int noise)
{
    const sim::PageLayout layout;
    const Rendered rendered = Render(scene, layout, noise);
    const CExtBitmap& area = rendered.area;
    Located located(rendered.page);
    const ImagePoint a = AnchorOf(layout);
    EXPECT_EQ(located.screen.GetAnchor(), (Point{a.x, a.y}));
    Findings f;
    f.gameEnd = Template(res::IDB_GAME_END_TEXT).MatchAt(area, 115, 196, kWhite, 75) ||
                Template(res::IDB_GAME_END_TEXT2).MatchAt(area, 115, 194, kWhite, 75);
    f.playAgain = located.screen.FindPlayAgainButton(false) == 'X';
    f.transition = Template(res::IDB_TRANSITION_BAR).MatchAt(area, 217, 124, kWhite, 28);
    f.okMessage = located.screen.FindOkButton(false) == 'X';
    const CExtBitmap button = Template(res::IDB_DIALOG_BUTTON_TEXT);
    for (int place = 0; place < sim::kDialogPlaces; ++place)
        if (button.MatchAt(area, sim::layout::kDialogTextX[place], sim::layout::kDialogTextY[place], kWhite,
                           75)) {
            if (f.firstDialog < 0) f.firstDialog = place;
            ++f.dialogPlaces;
        }
    // The playing board's blue detail (its two variants).
    f.playing = Template(5143).MatchAt(area, 461, 104, kWhite, 28) ||
                Template(7018).MatchAt(area, 461, 104, kWhite, 28);
    return f;
}

struct ScreenCase
{
    const char* name;
    sim::Scene scene;
};

const ScreenCase kScreens[] = {
    {"game end, light number", OnScreen({.kind = ScreenKind::GameEnd, .number = 25})},
    {"game end, dark number", OnScreen({.kind = ScreenKind::GameEnd, .number = 25, .variant = 1})},
    {"final", OnScreen({.kind = ScreenKind::Final, .number = 25})},
    {"final, button under the mouse", OnScreen({.kind = ScreenKind::Final, .number = 25, .variant = 1})},
    {"transition", OnScreen({.kind = ScreenKind::Transition})},
    {"message", OnScreen({.kind = ScreenKind::Message})},
    {"dialog 0", OnScreen({.kind = ScreenKind::Dialog, .dialogButton = 0})},
    {"dialog 1", OnScreen({.kind = ScreenKind::Dialog, .dialogButton = 1})},
    {"dialog 2", OnScreen({.kind = ScreenKind::Dialog, .dialogButton = 2})},
    {"dialog 3", OnScreen({.kind = ScreenKind::Dialog, .dialogButton = 3})},
    {"dialog 4", OnScreen({.kind = ScreenKind::Dialog, .dialogButton = 4})},
    {"playing board", sim::RandomScene(1)},
    {"playing board, other pieces", sim::RandomScene(2)},
};

TEST(Screens, EachScreenPassesItsOwnTestAndNoOther)
{
    // Exact pixels, and every channel off by up to 12 (at 20 the tightest tests, the
    // transition bar's and the playing board's, give way).
    for (int noise : {0, 12})
        for (const ScreenCase& c : kScreens) {
            SCOPED_TRACE(std::string(c.name) + ", noise " + std::to_string(noise));
            const ScreenKind kind = c.scene.screen.kind;
            const Findings f = Examine(c.scene, noise);
            EXPECT_EQ(f.gameEnd, kind == ScreenKind::GameEnd);
            EXPECT_EQ(f.playAgain, kind == ScreenKind::Final);
            EXPECT_EQ(f.transition, kind == ScreenKind::Transition);
            EXPECT_EQ(f.okMessage, kind == ScreenKind::Message);
            EXPECT_EQ(f.dialogPlaces, kind == ScreenKind::Dialog ? 1 : 0);
            if (kind == ScreenKind::Dialog) {
                EXPECT_EQ(f.firstDialog, c.scene.screen.dialogButton);
            }
            EXPECT_EQ(f.playing, kind == ScreenKind::Playing);
        }
}

TEST(Screens, EngineClicksLandOnTheButtons)
{
    // The engine's click points and rectangles (game coordinates) against the buttons drawn.
    using namespace sim::layout;
    struct Click
    {
        sim::paint::Rect button;
        int left, top, right, bottom; // inclusive; a point when left == right
    };
    const Click clicks[] = {
        {DialogButton(0), 280, 368, 280, 368}, {DialogButton(1), 298, 301, 298, 301},
        {DialogButton(2), 298, 287, 298, 287}, {DialogButton(3), 221, 292, 221, 292},
        {DialogButton(4), 221, 292, 221, 292}, {kGameEndContinue, 170, 357, 170, 357},
        {kOkButton, 121, 168, 161, 194},       {kPlayAgainHit, 128, 423, 240, 450},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        EXPECT_TRUE(c.button.Contains(c.left - 20, c.top - 50));
        EXPECT_TRUE(c.button.Contains(c.right - 20, c.bottom - 50));
    }
}

TEST(Screens, AnchorIsFoundAtItsPointAndNowhereElse)
{
    // Every region the anchor search walks through: the four quarters, the two centre strips,
    // and the neighbourhood of the last match.
    for (const sim::PageLayout& layout : {sim::PageLayout{}, sim::PageLayout{900, 640, 310, 90}}) {
        const ImagePoint a = AnchorOf(layout);
        const int w = layout.width;
        const int h = layout.height;
        const std::array<std::array<int, 4>, 7> regions = {{{0, 0, w / 2, h / 2},
                                                            {w / 2, 0, w, h / 2},
                                                            {0, h / 2, w / 2, h},
                                                            {w / 2, h / 2, w, h},
                                                            {w / 2 - 30, 0, w / 2 + 30, h},
                                                            {0, h / 2 - 30, w, h / 2 + 30},
                                                            {a.x - 25, a.y - 25, a.x + 25, a.y + 25}}};
        for (const ScreenCase& c : kScreens) {
            SCOPED_TRACE(c.name);
            const WindowCapture window = Render(c.scene, layout).window;
            for (const auto& r : regions) {
                const std::optional<ImagePoint> found = LocateAnchor(window, r[0], r[1], r[2], r[3]);
                if (found) {
                    EXPECT_EQ(*found, a) << "region " << r[0] << "," << r[1];
                }
            }
            EXPECT_TRUE(LocateAnchor(window, a.x - 25, a.y - 25, a.x + 25, a.y + 25).has_value());
        }
    }
}

TEST(Screens, BarePageShowsItsBadgeOnlyAtTheAnchor)
{
    // The bare page (what a browser shows before the game has drawn) holds the frame's badge
    // only where the game area will cover it, so any anchor found is the real one.
    CExtBitmap page;
    sim::DrawPage(page, {}, {});
    WindowCapture window;
    window.Set(ToPixelImage(page));
    const std::optional<ImagePoint> found = LocateAnchor(window, 0, 0, page.m_nWidth - 1, page.m_nHeight - 1);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, AnchorOf({}));
}

TEST(Screens, GameEndNumberReadsBackInBothStyles)
{
    const std::vector<CExtBitmap> digits = DigitTemplates();
    for (int variant : {0, 1})
        for (int number : {0, 7, 25, 100, 99999}) {
            const CExtBitmap area = sim::RenderGameArea(
                OnScreen({.kind = ScreenKind::GameEnd, .number = number, .variant = variant}));
            EXPECT_EQ(ReadNumber(area, 350, 189, digits), number) << "variant " << variant;
        }
}

TEST(Screens, EveryDigitContextReadsBack)
{
    // A digit's reading depends only on its neighbours: 0..1999 holds every run of three
    // digits, at the start, the middle and the end of a number; the widest numbers close it.
    const std::vector<CExtBitmap> digits = DigitTemplates();
    for (int variant : {0, 1}) {
        CExtBitmap area = sim::RenderGameArea(OnScreen({.kind = ScreenKind::GameEnd, .variant = variant}));
        std::vector<int> numbers;
        for (int n = 0; n < 2000; ++n)
            numbers.push_back(n);
        for (int n : {10000, 11111, 40404, 88888, 90817, 99999})
            numbers.push_back(n);
        int wrong = 0;
        for (int n : numbers) {
            sim::DrawGameEndNumber(area, n, variant);
            if (ReadNumber(area, 350, 189, digits) != n && ++wrong <= 5)
                ADD_FAILURE() << n << " variant " << variant;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Screens, FinalResultReadsBackFromThePage)
{
    // Every digit at every place of a five-digit result, and the short ones.
    const int numbers[] = {0, 7, 25, 100, 4096, 99999, 12345, 67890, 31415, 80642, 57913};
    for (const sim::PageLayout& layout : {sim::PageLayout{}, sim::PageLayout{900, 640, 310, 90}}) {
        CExtBitmap page = sim::RenderWindow(OnScreen({.kind = ScreenKind::Final, .number = 25}), layout);
        for (int number : numbers) {
            sim::DrawResult(page, layout, number);
            Located located(page);
            EXPECT_EQ(located.screen.ReadResultNumber(), number);
        }
    }
}

TEST(Screens, ZoomBubbleCornerHoldsOnlyThePageBackground)
{
    const sim::PageLayout layout;
    const WindowCapture window =
        Render(OnScreen({.kind = ScreenKind::Final, .number = 99999}), layout).window;
    const PixelImage& page = window.Image();
    // The background is one colour per row; anything else drawn there would break that.
    for (int y = 0; y < 70; ++y)
        for (int x = layout.width - 260; x < layout.width; ++x)
            ASSERT_EQ(page.GetPixel(x, y), page.GetPixel(layout.width - 1, y)) << x << "," << y;
}

TEST(Screens, CommittedArtIsWhatTheCutterMakes)
{
    int count = 0;
    sim::CutScreenArt([&](int id, const CExtBitmap& cut) {
        SCOPED_TRACE(id);
        ++count;
        const CExtBitmap committed = Template(id);
        ASSERT_EQ(committed.GetSize(), cut.GetSize());
        for (int y = 0; y < cut.m_nHeight; ++y)
            for (int x = 0; x < cut.m_nWidth; ++x)
                ASSERT_EQ(committed.GetPixel(x, y), cut.GetPixel(x, y)) << x << "," << y;
    });
    EXPECT_EQ(count, 44); // the skin is drawn by quorrel-art, not cut
}

TEST(Screens, PanelIconsAreKeyedOnTheirTopLeftPixel)
{
    // The panel draws each icon leaving out the colour of its top-left pixel.
    using namespace res;
    const std::map<int, std::pair<int, int>> sizes = {
        {IDB_ICON_DROP_RED, {20, 25}},       {IDB_ICON_DROP_BLUE, {20, 25}},
        {IDB_ICON_DROP_YELLOW, {20, 25}},    {IDB_ICON_ROUND_RED, {20, 25}},
        {IDB_ICON_ROUND_BLUE, {20, 25}},     {IDB_ICON_ROUND_YELLOW, {20, 25}},
        {IDB_ICON_NOTCHED_RED, {18, 24}},    {IDB_ICON_NOTCHED_BLUE, {18, 24}},
        {IDB_ICON_NOTCHED_YELLOW, {18, 24}}, {IDB_ICON_EYE, {3, 2}},
        {IDB_ICON_STALK_RED, {5, 5}},        {IDB_ICON_STALK_BLUE, {5, 5}},
        {IDB_ICON_STALK_YELLOW, {5, 5}},     {IDB_HINT_ARROW, {23, 23}}};
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(id);
        const CExtBitmap icon = Template(id);
        EXPECT_EQ(icon.GetSize(), size);
        EXPECT_EQ(icon.GetPixel(0, 0), kWhite);
        int ink = 0;
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ink += icon.GetPixel(x, y) != kWhite;
        EXPECT_GT(ink, size.first * size.second / 3);
    }
}

} // namespace
