/*
 * Drives a real browser for the practice game. SetUp skips the test when there is no display,
 * browser or xdotool; otherwise it opens the X11 desktop, starts the browser through
 * PracticeBrowser and records the window's starting rectangle. ShownPage waits for the page to
 * report a drawn frame, renders that frame's scene itself, captures the screen and looks for the
 * render inside the browser window, retrying until the match is exact or time runs out. Clicks and
 * keys go through xdotool, and SaveShot keeps the last capture and the expected page.
 */
#include "tests/e2e/BrowserFixture.h"

#include "sim/render/Render.h"

#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

void BrowserFixture::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    // Any parameter other than "chromium", such as "firefox", runs firefox-esr.
    const std::string program = GetParam() == "chromium" ? "chromium" : "firefox-esr";
    if (!HaveProgram(program) || !HaveProgram("xdotool"))
        GTEST_SKIP() << program << " or xdotool is not installed";
    std::string error;
    desktop = X11Desktop::Open(nullptr, error);
    ASSERT_TRUE(desktop) << error;
    // Start reports failure as error text; an empty string means the browser is up.
    ASSERT_EQ(browser.Start(GetParam(), serverArgs), "");
    window = WindowRect();
    ASSERT_FALSE(window.IsEmpty());
}

Rect BrowserFixture::WindowRect()
{
    WindowInfo info;
    return desktop->GetWindowInfo(browser.Window(), info) ? info.rect : Rect{};
}

PageMatch BrowserFixture::ShownPage(const Rect& ignore, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    PageMatch match;
    do {
        // Each pass waits up to 5 s for the page to have drawn its current frame and uses that
        // frame's scene as the expected picture.
        const auto state = browser.WaitDrawn(5s);
        if (!state) {
            ADD_FAILURE() << "the page never drew the current frame";
            return match;
        }
        sim::Scene scene;
        std::string error;
        if (!sim::SceneFromJson((*state)["scene"], scene, error)) {
            ADD_FAILURE() << error;
            return match;
        }
        lastShot = CaptureScreen(*desktop);
        lastPage = sim::RenderWindow(scene, kPracticeLayout);
        // The search uses the window's current rectangle, so a window that moved after SetUp is
        // still searched.
        match = FindPage(lastShot, lastPage, kPracticeLayout, WindowRect(), ignore);
        // The screen can lag behind the page, so a mismatch retries every 50 ms; on timeout the
        // last match is returned, with its difference count, for the caller to report.
        if (match.found && match.differing == 0) return match;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return match;
}

void BrowserFixture::SaveShot(const std::string& name)
{
    const std::string base = PracticeBrowser::ArtifactDir() + "/" + GetParam() + "-" + name;
    lastShot.ToBitmap().SavePng(base + "-screen.png");
    lastPage.SavePng(base + "-expected.png");
}

void BrowserFixture::ClickPage(Point origin, Point page)
{
    // --sync waits until the pointer has arrived before clicking.
    ASSERT_EQ(RunXdotool({"mousemove", "--sync", std::to_string(origin.x + page.x),
                          std::to_string(origin.y + page.y), "click", "1"}),
              0);
}

void BrowserFixture::Keys(const std::vector<std::string>& keys)
{
    ASSERT_EQ(RunXdotool({"windowactivate", "--sync", std::to_string(browser.Window())}), 0);
    // Not --clearmodifiers: it lets go of a mouse button Quorrel holds mid-press and presses
    // it again after the keys, leaving it down for good.
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(RunXdotool(args), 0);
}

// The test runs at least once, even with a zero timeout.
bool BrowserFixture::WaitFor(const std::function<bool()>& test, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (test()) return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
