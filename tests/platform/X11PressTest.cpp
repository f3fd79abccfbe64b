// The check and the press as one step on a real X server: a refused check sends nothing, a
// window raised during the check waits until the press has landed, and a release goes back to
// its point after the pointer was moved.
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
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

TEST_F(X11PressTest, AStopSignalInTheHoldStopsTheProcessOnlyOnceTheServerIsLetGo)
{
    // Ctrl+Z in the middle of a press: a process stopped while it holds the server would freeze
    // the whole desktop, the terminal that could continue it included.
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0); // a stop signal to an orphaned process group is dropped
        std::string error;
        auto own = X11Desktop::Open(nullptr, error);
        if (!own) _exit(2);
        own->PressIf(MouseButton::Left, [] {
            raise(SIGTSTP);
            return false;
        });
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the stop was lost";
    auto done = std::async(std::launch::async, [this] { cover->Lower(); });
    const bool answered = done.wait_for(2s) == std::future_status::ready;
    kill(child, SIGKILL); // a hold left behind ends with the child's connection
    waitpid(child, &status, 0);
    EXPECT_TRUE(answered) << "the server stayed held by the stopped process";
}

TEST_F(X11PressTest, AFrozenPointerKeepsTheServerOnlyBriefly)
{
    // Another client (a window manager between a click and its answer) freezes the pointer:
    // the press and the release cannot show until it lets go, and every client on the desktop
    // waits while the server is held for them.
    Display* freezer = XOpenDisplay(nullptr);
    ASSERT_NE(freezer, nullptr);
    ASSERT_EQ(XGrabPointer(freezer, DefaultRootWindow(freezer), False, ButtonPressMask, GrabModeSync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(freezer, False);
    std::atomic<bool> done = false;
    std::chrono::steady_clock::duration longest{};
    std::thread other([&] {
        Display* display = XOpenDisplay(nullptr);
        while (!done) {
            const auto start = std::chrono::steady_clock::now();
            XSync(display, False);
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(1ms);
        }
        XCloseDisplay(display);
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(desktop->PressIf(MouseButton::Left, [] { return true; }));
    desktop->ReleaseAt(MouseButton::Left, kElsewhere);
    done = true;
    other.join();
    XUngrabPointer(freezer, CurrentTime);
    XCloseDisplay(freezer);
    // The wait for input to show is 200 ms; a hold may take a tenth of it.
    EXPECT_LT(longest, 100ms);
    EXPECT_TRUE(WaitUntil([&] { return !desktop->IsButtonDown(MouseButton::Left); }));
}

// The user's own mouse: a device of the pointer other than the XTest one (Xvfb has one, which
// XTest can drive as a device of its own).
class UserMouse
{
  public:
    UserMouse() : m_pDisplay(XOpenDisplay(nullptr))
    {
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_pDisplay, XIAllDevices, &count);
        for (int i = 0; i < count && !m_pDevice; ++i)
            if (devices[i].use == XISlavePointer && !std::strstr(devices[i].name, "XTEST"))
                m_pDevice = XOpenDevice(m_pDisplay, XID(devices[i].deviceid));
        XIFreeDeviceInfo(devices);
    }
    ~UserMouse()
    {
        if (m_pDevice) XCloseDevice(m_pDisplay, m_pDevice);
        XCloseDisplay(m_pDisplay);
    }
    UserMouse(const UserMouse&) = delete;
    UserMouse& operator=(const UserMouse&) = delete;

    explicit operator bool() const { return m_pDevice != nullptr; }
    void Move(Point to)
    {
        int axes[2] = {to.x, to.y};
        XTestFakeDeviceMotionEvent(m_pDisplay, m_pDevice, False, 0, axes, 2, CurrentTime);
        XSync(m_pDisplay, False);
        m_at = to;
    }
    void Button(bool press)
    {
        int axes[2] = {m_at.x, m_at.y};
        XTestFakeDeviceButtonEvent(m_pDisplay, m_pDevice, 1, press, axes, 2, CurrentTime);
        XSync(m_pDisplay, False);
    }

  private:
    Display* m_pDisplay;
    XDevice* m_pDevice = nullptr;
    Point m_at;
};

TEST_F(X11PressTest, AUserHoldingTheButtonOnTheirOwnMouseKeepsThePointer)
{
    // The user takes the pointer and presses while the program's press is down. The server
    // merges the button over the devices (the user's press makes no event, and the release
    // that ends the click goes where the program pressed): putting the pointer back under the
    // user's hand before the release only adds a jump.
    UserMouse user;
    if (!user) GTEST_SKIP() << "the pointer has no device besides XTest";
    ASSERT_TRUE(desktop->PressIf(MouseButton::Left, [] { return true; }));
    user.Move(kElsewhere);
    user.Button(true);
    ASSERT_TRUE(WaitUntil([&] { return desktop->CursorPos() == kElsewhere; }));
    desktop->ReleaseAt(MouseButton::Left, kPoint);
    EXPECT_EQ(desktop->CursorPos(), kElsewhere);
    EXPECT_TRUE(desktop->IsButtonDown(MouseButton::Left)); // the user's, until they let go
    user.Button(false);
    EXPECT_TRUE(WaitUntil([&] { return !desktop->IsButtonDown(MouseButton::Left); }));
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
