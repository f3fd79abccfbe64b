// The check and the press as one step on a real X server: a refused check sends nothing, a
// window raised during the check waits until the press has landed, and a release goes back to
// its point after the pointer was moved.
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

constexpr Rect kGameRect{200, 200, 500, 400};
constexpr Point kPoint{350, 300};
constexpr Rect kCoverRect{300, 250, 400, 350}; // over kPoint
constexpr Point kElsewhere{1200, 900};         // bare root

// A game window under kPoint and a cover below it, unmanaged unless asked (then, under a window
// manager, raises and clicks pass through it).
class X11PressTest : public X11Fixture
{
  protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        if (desktop) Place(false);
    }

    void Place(bool managed)
    {
        cover.reset();
        game.reset();
        // A window manager still busy with an earlier test's windows may restack by their ids,
        // which the server hands out again.
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<WindowInfo> windows = desktop->ListWindows();
            return std::none_of(windows.begin(), windows.end(),
                                [](const WindowInfo& w) { return w.className == "QuorrelTest"; });
        }));
        game = std::make_unique<TestWindow>("Game", "QuorrelTest", kGameRect, TestPattern, !managed);
        cover = std::make_unique<TestWindow>("Cover", "QuorrelTest", kCoverRect, TestPattern, !managed);
        cover->Lower();
        desktop->MoveCursor(kPoint);
        ASSERT_TRUE(WaitUntil([&] { return desktop->WindowAt(kPoint) == game->Id(); }));
    }

    // Whether a request of another client is answered within `timeout` (not while the server is held).
    bool OtherClientAnswers(std::chrono::milliseconds timeout = 2s)
    {
        auto done = std::async(std::launch::async, [this] { cover->Lower(); });
        if (done.wait_for(timeout) == std::future_status::ready) return true;
        desktop.reset(); // a hold left behind ends with its connection, and the lowering with it
        return false;
    }

    std::unique_ptr<TestWindow> game;
    std::unique_ptr<TestWindow> cover;
};

TEST_F(X11PressTest, PressesOnlyWhenTheCheckAgrees)
{
    // The check asks what the board asks, through the desktop, while the server is held.
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        int asked = 0;
        const bool pressed = desktop->PressIf(MouseButton::Left, [&] {
            ++asked;
            WindowInfo info;
            return desktop->WindowAt(kPoint) == game->Id() && desktop->GetWindowInfo(game->Id(), info) &&
                   info.rect == kGameRect && desktop->CursorPos() == kPoint &&
                   !desktop->IsButtonDown(MouseButton::Left) && agree;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(pressed, agree);
        EXPECT_EQ(desktop->IsButtonDown(MouseButton::Left), agree);
        EXPECT_EQ(game->WaitEvents(agree ? 1 : 100, agree ? 5s : 200ms),
                  agree ? Events{"press 1"} : Events{});
        ASSERT_TRUE(OtherClientAnswers());
    }
    // The press is the program's own: a stop releases it.
    desktop->Stop();
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    EXPECT_EQ(game->WaitEvents(2), (Events{"press 1", "release 1"}));
}

TEST_F(X11PressTest, ACheckThatThrowsLetsTheServerGo)
{
    EXPECT_THROW(desktop->PressIf(MouseButton::Left, []() -> bool { throw std::runtime_error("check"); }),
                 std::runtime_error);
    ASSERT_TRUE(OtherClientAnswers());
    EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
}

TEST_F(X11PressTest, AWindowRaisedDuringTheCheckComesAfterThePress)
{
    for (bool managed : {false, true}) {
        SCOPED_TRACE(managed);
        Place(managed);
        std::atomic<bool> raised = false;
        std::thread raiser;
        const bool pressed = desktop->PressIf(MouseButton::Left, [&] {
            if (desktop->WindowAt(kPoint) != game->Id()) return false;
            // Another client raises the cover over the point; its request reaches the server and waits.
            raiser = std::thread([&] {
                cover->Raise();
                raised = true;
            });
            std::this_thread::sleep_for(100ms);
            EXPECT_FALSE(raised);
            return true;
        });
        if (raiser.joinable()) raiser.join();
        EXPECT_TRUE(pressed);
        desktop->ReleaseAt(MouseButton::Left, kPoint);
        EXPECT_EQ(game->WaitEvents(2), (Events{"press 1", "release 1"}));
        EXPECT_EQ(cover->WaitEvents(1, 200ms), Events{});
        if (!managed)
            EXPECT_EQ(desktop->WindowAt(kPoint), cover->Id()); // a manager may keep the clicked one up
    }
}

// An input-only window of its own over `rect` that records where each release happened, in
// root coordinates (the test window keeps only which button).
class ReleaseRecorder
{
  public:
    explicit ReleaseRecorder(Rect rect) : m_pDisplay(XOpenDisplay(nullptr))
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
        m_window = XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), rect.left, rect.top,
                                 unsigned(rect.Width()), unsigned(rect.Height()), 0, CopyFromParent,
                                 InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(m_pDisplay, m_window);
        XSync(m_pDisplay, False);
    }
    ~ReleaseRecorder() { XCloseDisplay(m_pDisplay); }
    ReleaseRecorder(const ReleaseRecorder&) = delete;
    ReleaseRecorder& operator=(const ReleaseRecorder&) = delete;

    std::vector<Point> WaitReleases(std::size_t count)
    {
        WaitUntil([&] {
            while (XPending(m_pDisplay)) {
                XEvent event{};
                XNextEvent(m_pDisplay, &event);
                if (event.type == ButtonRelease)
                    m_releases.push_back({event.xbutton.x_root, event.xbutton.y_root});
            }
            return m_releases.size() >= count;
        });
        return m_releases;
    }

  private:
    Display* m_pDisplay;
    Window m_window = None;
    std::vector<Point> m_releases;
};

TEST_F(X11PressTest, ReleaseGoesBackToItsPoint)
{
    ReleaseRecorder recorder(kGameRect);
    // Moved by the user mid-move, or left in place.
    for (Point moved : {kElsewhere, kPoint}) {
        ASSERT_TRUE(desktop->PressIf(MouseButton::Left, [] { return true; }));
        desktop->MoveCursor(moved);
        desktop->ReleaseAt(MouseButton::Left, kPoint);
        EXPECT_EQ(desktop->CursorPos(), kPoint);
        EXPECT_FALSE(desktop->IsButtonDown(MouseButton::Left));
    }
    EXPECT_EQ(recorder.WaitReleases(2), (std::vector<Point>{kPoint, kPoint}));
}

} // namespace
