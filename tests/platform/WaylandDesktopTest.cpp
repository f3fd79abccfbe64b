// The Wayland desktop over a scripted way in: what it makes of a compositor that tells no window
// places and no pointer, and that it never leaves a button down.
#include "platform/wayland/WaylandDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the desktop asks; the monitor is 8 x 4 pixels, each pixel's blue its x.
class ScriptedAccess final : public WaylandAccess
{
  public:
    std::string Name() const override { return "scripted"; }
    std::vector<Rect> Monitors() override { return monitors; }
    bool Capture(const Rect& rect, std::uint8_t* dest, std::ptrdiff_t stride) override
    {
        log += "capture " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
               std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "\n";
        for (int y = 0; y < rect.Height(); ++y)
            for (int x = 0; x < rect.Width(); ++x) {
                std::uint8_t* p = dest + y * stride + x * 4;
                p[0] = std::uint8_t(rect.left + x);
                p[1] = p[2] = 9;
            }
        return true;
    }
    bool MovePointer(Point p) override
    {
        log += "move " + std::to_string(p.x) + "," + std::to_string(p.y) + "\n";
        return true;
    }
    bool SetButton(MouseButton, bool down) override
    {
        log += down ? "down\n" : "up\n";
        return buttonsWork;
    }
    bool SetKey(int key, bool down) override
    {
        log += "key " + std::to_string(key) + (down ? " down\n" : " up\n");
        return true;
    }
    bool ListToplevels(std::vector<WaylandToplevel>& list) override
    {
        list = toplevels;
        return hasList;
    }
    bool Activate(WindowId id) override
    {
        log += "activate " + std::to_string(id) + "\n";
        return true;
    }

    std::vector<Rect> monitors{{0, 0, 8, 4}};
    std::string log;
    bool buttonsWork = true;
    bool hasList = true;
    std::vector<WaylandToplevel> toplevels;
};

struct Fixture
{
    Fixture() : access(new ScriptedAccess), desktop(std::unique_ptr<WaylandAccess>(access)) {}
    ScriptedAccess* access; // owned by the desktop
    WaylandDesktop desktop;
};

std::vector<WindowId> Ids(const std::vector<WindowInfo>& windows)
{
    std::vector<WindowId> ids;
    for (const WindowInfo& w : windows) ids.push_back(w.id);
    return ids;
}

TEST(WaylandDesktop, WindowsCoverTheMonitorLastActiveFirstOursLeftOut)
{
    Fixture f;
    f.access->toplevels = {{2, "Glimmerhob", "chromium", true, false, {}},
                           {3, "Notes", "foot", false, false, {}},
                           {4, "Quorrel", "quorrel", false, false, {}},
                           {5, "Old", "firefox", false, true, {}}};
    const std::vector<WindowInfo> windows = f.desktop.ListWindows();
    EXPECT_EQ(Ids(windows), (std::vector<WindowId>{2, 3, 5}));
    EXPECT_EQ(windows[0].rect, (Rect{0, 0, 8, 4}));
    EXPECT_EQ(windows[0].className, "chromium");
    EXPECT_TRUE(windows[2].minimised);
    EXPECT_EQ(f.desktop.WindowAt({7, 3}), 2u);
    EXPECT_EQ(f.desktop.WindowAt({8, 0}), 0u) << "off the monitor";

    // Our own window taking the focus leaves the game window the one under every point.
    f.access->toplevels[0].activated = false;
    f.access->toplevels[2].activated = true;
    EXPECT_EQ(f.desktop.WindowAt({1, 1}), 2u);
    EXPECT_EQ(f.desktop.ForegroundWindow(), 2u);
    // The notes window activated since comes first; a closed window is no window.
    f.access->toplevels[1].activated = true;
    EXPECT_EQ(f.desktop.WindowAt({1, 1}), 3u);
    f.access->toplevels.erase(f.access->toplevels.begin());
    EXPECT_FALSE(f.desktop.IsWindow(2));
    EXPECT_TRUE(f.desktop.BringToForeground(5));
    EXPECT_EQ(Ids(f.desktop.ListWindows()).front(), 3u) << "a minimised window stays last";
}

TEST(WaylandDesktop, WithoutAWindowListTheMonitorIsTheOneWindow)
{
    Fixture f;
    f.access->hasList = false;
    const std::vector<WindowInfo> windows = f.desktop.ListWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].id, WaylandDesktop::kMonitorWindow);
    EXPECT_EQ(windows[0].rect, (Rect{0, 0, 8, 4}));
    EXPECT_FALSE(windows[0].title.empty());
    EXPECT_EQ(f.desktop.WindowAt({3, 2}), WaylandDesktop::kMonitorWindow);
    EXPECT_TRUE(f.desktop.BringToForeground(WaylandDesktop::kMonitorWindow));
    EXPECT_EQ(f.access->log, "") << "nothing to activate";
}

TEST(WaylandDesktop, CaptureAsksOnlyForTheMonitorAndReadsBlackBeyondIt)
{
    Fixture f;
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xAA);
    ASSERT_TRUE(f.desktop.Capture({6, 2, 10, 5}, pixels.data(), 4 * 4));
    EXPECT_EQ(f.access->log, "capture 6,2,8,4\n");
    EXPECT_EQ(pixels[0], 6);                      // (6,2)
    EXPECT_EQ(pixels[4 + 0], 7);                  // (7,2)
    EXPECT_EQ(pixels[8 + 2], 0) << "(8,2) is off"; // red of an off-monitor pixel
    EXPECT_EQ(pixels[2 * 16 + 2], 0) << "row 4 is off";
    f.access->log.clear();
    EXPECT_TRUE(f.desktop.Capture({-5, -5, -1, -1}, pixels.data(), 16));
    EXPECT_EQ(f.access->log, "") << "nothing on the monitor to ask for";
    EXPECT_FALSE(f.desktop.Capture({2, 2, 2, 3}, pixels.data(), 16));
}

// Two monitors with a gap between them (a 100 % one beside a 200 % one leaves one): each window
// covers the monitors it shows on, a capture across the gap asks each monitor for its own part
// and reads black between, and no motion goes into the gap.
TEST(WaylandDesktop, EachWindowCoversItsMonitorsAndTheGapIsNowhere)
{
    Fixture f;
    f.access->monitors = {{0, 0, 8, 4}, {16, 0, 32, 8}};
    f.access->toplevels = {{2, "Glimmerhob", "chromium", true, false, Rect{16, 0, 32, 8}},
                           {3, "Notes", "foot", false, false, Rect{0, 0, 8, 4}},
                           {4, "Untold", "foot", false, false, Rect{}}};
    const std::vector<WindowInfo> windows = f.desktop.ListWindows();
    ASSERT_EQ(Ids(windows), (std::vector<WindowId>{2, 3, 4}));
    EXPECT_EQ(windows[0].rect, (Rect{16, 0, 32, 8}));
    EXPECT_EQ(windows[2].rect, (Rect{0, 0, 32, 8})) << "a window whose monitors are not told may be on any";
    EXPECT_EQ(f.desktop.ScreenSize(), (Point{32, 8}));
    const struct
    {
        Point point;
        WindowId window;
    } places[] = {{{20, 5}, 2}, {{1, 1}, 3}, {{10, 1}, 0}, {{4, 6}, 0}, {{32, 0}, 0}};
    for (const auto& place : places)
        EXPECT_EQ(f.desktop.WindowAt(place.point), place.window) << place.point.x << "," << place.point.y;
    EXPECT_EQ(f.desktop.ForegroundWindow(), 2u) << "wherever its monitor lies";

    std::vector<std::uint8_t> pixels(12 * 2 * 4, 0xAA);
    ASSERT_TRUE(f.desktop.Capture({6, 1, 18, 3}, pixels.data(), 12 * 4));
    EXPECT_EQ(f.access->log, "capture 6,1,8,3\ncapture 16,1,18,3\n");
    EXPECT_EQ(pixels[0], 6);            // (6,1) on the left monitor
    EXPECT_EQ(pixels[4 * 4 + 1], 0);    // (10,1) in the gap
    EXPECT_EQ(pixels[10 * 4], 16);      // (16,1) on the right one
    EXPECT_EQ(pixels[12 * 4 + 11 * 4], 17); // (17,2)

    f.access->log.clear();
    f.desktop.MoveCursor({12, 2});
    f.desktop.MoveCursor({17, 7});
    EXPECT_EQ(f.access->log, "move 17,7\n");
}

TEST(WaylandDesktop, ThePointerIsWhereWePutItAndAnUnknownOneStaysPut)
{
    Fixture f;
    EXPECT_EQ(f.desktop.CursorPos(), WaylandDesktop::kUnknownCursor);
    // What the board does: note the pointer, move to the piece, put the pointer back.
    const Point saved = f.desktop.CursorPos();
    f.desktop.MoveCursor({3, 1});
    EXPECT_EQ(f.desktop.CursorPos(), (Point{3, 1}));
    f.desktop.MoveCursor(saved);
    EXPECT_EQ(f.access->log, "move 3,1\n") << "no motion is sent towards an unknown place";
    EXPECT_EQ(f.desktop.CursorPos(), WaylandDesktop::kUnknownCursor);
}

TEST(WaylandDesktop, StopReleasesWhatIsHeldAndOnlyThat)
{
    Fixture f;
    f.desktop.ButtonDown(MouseButton::Left);
    f.desktop.KeyDown(vk::kControl);
    EXPECT_TRUE(f.desktop.IsButtonDown(MouseButton::Left));
    EXPECT_TRUE(f.desktop.IsKeyDown(vk::kLeftButton));
    EXPECT_TRUE(f.desktop.IsKeyDown(vk::kControl));
    f.access->log.clear();
    f.desktop.Stop();
    EXPECT_EQ(f.access->log, "up\nkey 17 up\n");
    EXPECT_FALSE(f.desktop.IsButtonDown(MouseButton::Left));
    EXPECT_FALSE(f.desktop.Sleep(1000)) << "stopped: a sleep returns at once";
    f.access->log.clear();
    f.desktop.Stop();
    EXPECT_EQ(f.access->log, "") << "nothing held, nothing sent";

    // A press the compositor refused is not held.
    f.desktop.Resume();
    f.access->buttonsWork = false;
    f.desktop.ButtonDown(MouseButton::Right);
    EXPECT_FALSE(f.desktop.IsButtonDown(MouseButton::Right));
}

} // namespace
