// The reference game in a real X window: XTest presses reach it, the screen shows what the
// renderer draws, and glimmerhob-xwindow writes its totals when told to stop.
#include "sim/game/HitBoxes.h"
#include "sim/render/Render.h"
#include "tests/support/GameWindow.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <nlohmann/json.hpp>

#include <X11/Xlib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

class GameWindowX11Test : public X11Fixture
{
  protected:
    void Click(Point at)
    {
        desktop->MoveCursor(at);
        desktop->ButtonDown(MouseButton::Left);
        desktop->ButtonUp(MouseButton::Left);
    }

    CExtBitmap GrabArea(Point pageOrigin, const sim::PageLayout& layout)
    {
        const Rect rect{pageOrigin.x + layout.originX + 20, pageOrigin.y + layout.originY + 50,
                        pageOrigin.x + layout.originX + 20 + sim::kAreaWidth,
                        pageOrigin.y + layout.originY + 50 + sim::kAreaHeight};
        std::vector<std::uint8_t> bytes(std::size_t(rect.Width()) * rect.Height() * 4);
        if (!desktop->Capture(rect, bytes.data(), rect.Width() * 4)) return {};
        std::vector<COLORREF> pixels(bytes.size() / 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = COLORREF(bytes[i * 4]) << 16 | COLORREF(bytes[i * 4 + 1]) << 8 | bytes[i * 4 + 2];
        CExtBitmap image;
        image.SetPixelsTopDown(rect.Width(), rect.Height(), pixels);
        return image;
    }

    static bool Same(const CExtBitmap& a, const CExtBitmap& b)
    {
        if (a.GetSize() != b.GetSize()) return false;
        for (int y = 0; y < a.m_nHeight; ++y)
            for (int x = 0; x < a.m_nWidth; ++x)
                if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
        return true;
    }
};

TEST_F(GameWindowX11Test, PressesThroughXTestReachTheGameAndTheScreenFollows)
{
    GameWindowOptions options;
    options.rules.seed = 3;
    options.clientRect = {120, 90, 120 + 1024, 90 + 768};
    GameWindow window(options);
    ASSERT_TRUE(WaitUntil([&] { return desktop->IsWindow(window.Id()); }));
    WindowInfo info;
    ASSERT_TRUE(desktop->GetWindowInfo(window.Id(), info));
    EXPECT_EQ(info.className, "Chromium");
    EXPECT_EQ(info.title, "Glimmerhob - Zentava - Chromium");

    const sim::PageLayout layout = window.Layout();
    const sim::Scene dealt = window.CurrentScene();
    // The window manager may still move the window to fit its frame: read the place each time.
    Point page;
    ASSERT_TRUE(WaitUntil([&] {
        page = window.ClientOrigin();
        return Same(GrabArea(page, layout), sim::RenderGameArea(dealt));
    })) << "the dealt board shows exactly as rendered";

    const auto at = [&](sim::GamePoint p) {
        return Point{page.x + layout.originX + p.x, page.y + layout.originY + p.y};
    };
    Click(at(sim::PieceClickPoint(4)));
    ASSERT_TRUE(WaitUntil([&] { return window.CurrentScene().held[0].has_value(); }));
    EXPECT_EQ(window.CurrentScene().held[0], dealt.grid[4]);
    EXPECT_TRUE(
        WaitUntil([&] { return Same(GrabArea(page, layout), sim::RenderGameArea(window.CurrentScene())); }));

    // Moved by the window manager, the game is clicked at its new place.
    window.Move({300, 150});
    EXPECT_TRUE(WaitUntil([&] {
        page = window.ClientOrigin();
        return page.x >= 300 && Same(GrabArea(page, layout), sim::RenderGameArea(window.CurrentScene()));
    }));
    Click(at({60, 300})); // the page beside the game
    ASSERT_TRUE(WaitUntil([&] { return !window.Totals().strayClicks.empty(); }));
    EXPECT_EQ(window.Totals().strayClicks, (std::vector<sim::GamePoint>{{60, 300}}));
}

} // namespace

namespace {

// The client area's top-left of a window of another process.
Point ClientOriginOf(WindowId id)
{
    Display* display = XOpenDisplay(nullptr);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, Window(id), DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return {x, y};
}

TEST_F(GameWindowX11Test, TheProgramWritesItsTotalsWhenStopped)
{
    const auto totals = std::filesystem::temp_directory_path() / "quorrel-xwindow-totals.json";
    std::filesystem::remove(totals);
    const std::string program = GLIMMERHOB_XWINDOW, file = totals.string();
    const char* argv[] = {program.c_str(), "--seed",        "9",        "--triples-per-game", "1",
                          "--geometry",    "900x600+30+40", "--totals", file.c_str(),         nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    WindowId id = 0;
    const bool shown = WaitUntil([&] {
        for (const WindowInfo& w : desktop->ListWindows())
            if (w.className == "Chromium" && w.title == "Glimmerhob - Zentava - Chromium") id = w.id;
        return id != 0;
    });
    // Painted where the server has it now: the dealt board of seed 9 shows in the page.
    sim::GameRules rules;
    rules.seed = 9;
    const sim::Scene dealt = sim::Game(rules, 0).CurrentScene();
    const sim::PageLayout layout{900, 600, 200, 40};
    Point page;
    const bool painted = shown && WaitUntil([&] {
                             page = ClientOriginOf(id);
                             return Same(GrabArea(page, layout), sim::RenderGameArea(dealt));
                         });
    if (painted) {
        // Two presses beside the game, one at a time: the window manager may hold a press a
        // moment before the window gets it (a press that comes while it focuses the window on
        // the first one can be lost), so ask for the totals (SIGUSR1) until each is in.
        auto strays = [&] {
            std::filesystem::remove(totals);
            kill(pid, SIGUSR1);
            if (!WaitUntil([&] { return std::filesystem::exists(totals); }, std::chrono::seconds(2)))
                return -1;
            std::ifstream in(totals);
            const auto json = nlohmann::json::parse(in, nullptr, false);
            return json.is_discarded() ? -1 : int(json["stray_clicks"].size());
        };
        Click({page.x + 150, page.y + 300});
        WaitUntil([&] { return strays() == 1; }, std::chrono::seconds(30));
        Click({page.x + 100, page.y + 500});
        WaitUntil([&] { return strays() == 2; }, std::chrono::seconds(30));
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(painted);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::ifstream in(totals);
    const auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    EXPECT_EQ(json["games"], 0);
    EXPECT_EQ(json["tokens"], 0);
    EXPECT_EQ(json["best"], 0);
    EXPECT_EQ(json["stray_clicks"], nlohmann::json::parse("[[-50,260],[-100,460]]"));
    std::filesystem::remove(totals);
}

TEST(GameWindowProgram, RefusesBadArgumentsInOneLine)
{
    for (const char* geometry : {"100x100+0+0", "1024x768", "1024x768 +1+1", "axb+1+1", "1024x768+1+1junk"}) {
        const std::string command = std::string(GLIMMERHOB_XWINDOW) + " --geometry '" + geometry + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = pclose(pipe);
        EXPECT_NE(WEXITSTATUS(status), 0) << geometry;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find("--geometry"), std::string::npos) << output;
    }
}

} // namespace
