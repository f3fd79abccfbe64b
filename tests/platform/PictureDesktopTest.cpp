/*
 * Tests how MakeDesktop picks and builds a desktop from QUORREL_DESKTOP, DISPLAY and
 * WAYLAND_DISPLAY, then tests the picture desktop and SleepGate directly. Each case sets its
 * variables through ScopedEnv, which puts them back when it goes out of scope, so no case leaks
 * settings into the next or into later tests. Failures must come back as a false result with a
 * one-line reason in the error string. Stop on a picture desktop releases what is held and makes
 * sleeps fail until Resume.
 */
#include "platform/picture/PictureDesktop.h"
#include "QuorrelConfig.h"
#include "launch/MakeDesktop.h"
#include "platform/Desktop.h"
#include "platform/SleepGate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
  public:
    // A null value unsets the variable. The name is kept as a pointer, so it must outlive this
    // object.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old, m_hadOld = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Either the earlier value goes back, or the variable is removed if there was none.
    ~ScopedEnv() { m_hadOld ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

  private:
    const char* m_name;
    std::string m_old;
    bool m_hadOld = false;
};

std::string WritePicture(const char* name, int width, int height)
{
    CExtBitmap picture;
    // Every pixel but the corner is one colour, so a capture can tell where the picture's origin
    // landed. A failed save marks the test failed but still returns the path.
    picture.Create(width, height, 0x00336699);
    picture.SetPixel(0, 0, 0x00010203);
    const auto path = (std::filesystem::temp_directory_path() / name).string();
    EXPECT_TRUE(picture.SavePng(path));
    return path;
}

TEST(MakeDesktop, PictureFromTheEnvironment)
{
    const std::string path = WritePicture("quorrel-desktop-env.png", 40, 30);
    struct Case
    {
        std::string value;
        const char* title;
        const char* className;
    };
    // With one field after the path, that field is the title. With more, the last field is the
    // class and the rest, commas kept, is the title. Otherwise both are "Picture".
    const Case cases[] = {
        {"picture:" + path, "Picture", "Picture"},
        {"picture:" + path + ",Glimmerhob", "Glimmerhob", "Picture"},
        {"picture:" + path + ",Glimmerhob, Zentava,Chromium", "Glimmerhob, Zentava", "Chromium"},
    };
    for (const auto& c : cases) {
        ScopedEnv env("QUORREL_DESKTOP", c.value.c_str());
        std::string error;
        auto desktop = MakeDesktop(error);
        ASSERT_TRUE(desktop) << error;
        const auto windows = desktop->ListWindows();
        ASSERT_EQ(windows.size(), 1u) << c.value;
        EXPECT_EQ(windows[0].title, c.title);
        EXPECT_EQ(windows[0].className, c.className);
        EXPECT_EQ(windows[0].rect, (Rect{0, 0, 40, 30}));
        EXPECT_EQ(desktop->ScreenSize(), (Point{40, 30}));
    }
    std::filesystem::remove(path);
}

TEST(MakeDesktop, SimulatedDesktopFromTheEnvironment)
{
    // The seed may be left out or be any value up to 4294967295. The cases below reject
    // 4294967296, a negative value, an empty one and one with trailing characters.
    for (const char* value : {"sim", "sim:42", "sim:4294967295"}) {
        ScopedEnv env("QUORREL_DESKTOP", value);
        std::string error;
        auto desktop = MakeDesktop(error);
        ASSERT_TRUE(desktop) << error;
        EXPECT_EQ(desktop->ScreenSize(), (Point{1280, 1024}));
        EXPECT_EQ(desktop->ForegroundWindow(), desktop->ListWindows().front().id);
        EXPECT_EQ(desktop->ListWindows().front().className, "Chromium");
    }
}

TEST(MakeDesktop, OneLineReasons)
{
    // With QUORREL_DESKTOP unset, a set DISPLAY chooses X11 even when WAYLAND_DISPLAY is set. In a
    // Wayland build, an unset or empty DISPLAY with WAYLAND_DISPLAY set chooses Wayland.
    const struct
    {
        const char* desktop;
        const char* display;
        const char* wayland;
        const char* reason;
    } cases[] = {
        {"picture:/nonexistent/screen.png", nullptr, nullptr, "cannot read the picture"},
        {"windows", nullptr, nullptr, "QUORREL_DESKTOP must be"},
        {"sim:abc", nullptr, nullptr, "needs a whole number"},
        {"sim:", nullptr, nullptr, "needs a whole number"},
        {"sim:12x", nullptr, nullptr, "needs a whole number"},
        {"sim:-1", nullptr, nullptr, "needs a whole number"},
        {"sim:4294967296", nullptr, nullptr, "needs a whole number"},
        {"simulated", nullptr, nullptr, "QUORREL_DESKTOP must be"},
#if WITH_X11
        {nullptr, nullptr, nullptr, "DISPLAY is not set"},
        {nullptr, ":9876", "quorrel-no-such-wayland", "cannot open X display \":9876\""},
        {"x11", ":9876", nullptr, "cannot open X display \":9876\""},
#else
        {"x11", nullptr, nullptr, "this build has no X11 desktop"},
#endif
#if WITH_WAYLAND
        // A Wayland session with no X display is played through Wayland, as is one asked for.
        {nullptr, nullptr, "quorrel-no-such-wayland", "cannot connect to the Wayland compositor"},
        {nullptr, "", "quorrel-no-such-wayland", "cannot connect to the Wayland compositor"},
        {"wayland", ":9876", "quorrel-no-such-wayland", "cannot connect to the Wayland compositor"},
#endif
    };
    for (const auto& c : cases) {
        // All three variables are set for each case, and nullptr unsets them, so the host's own
        // session never decides the result.
        ScopedEnv desktopEnv("QUORREL_DESKTOP", c.desktop);
        ScopedEnv displayEnv("DISPLAY", c.display);
        ScopedEnv waylandEnv("WAYLAND_DISPLAY", c.wayland);
        std::string error;
        EXPECT_FALSE(MakeDesktop(error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(PictureDesktop, CapturesThePictureAndBlackBeyondIt)
{
    const std::string path = WritePicture("quorrel-desktop-capture.png", 4, 3);
    PictureDesktop desktop;
    ASSERT_TRUE(desktop.LoadScreen(path, "t", "c"));
    // This is 2 × 2 pixels of 4 bytes, 8 bytes to a row. The rectangle reaches one pixel past the
    // top-left corner, so only the last pixel comes from the picture.
    std::uint8_t pixels[2 * 2 * 4];
    ASSERT_TRUE(desktop.Capture({-1, -1, 1, 1}, pixels, 8));
    const std::uint8_t expected[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0};
    EXPECT_TRUE(std::equal(std::begin(pixels), std::end(pixels), std::begin(expected)));
    // A zero-width rectangle is refused.
    EXPECT_FALSE(desktop.Capture({1, 1, 1, 2}, pixels, 8));
    std::filesystem::remove(path);
}

TEST(PictureDesktop, RecordsInputAndStopReleasesWhatIsHeld)
{
    PictureDesktop desktop;
    desktop.MoveCursor({5, 6});
    desktop.ButtonDown(MouseButton::Left);
    desktop.KeyDown(vk::kControl);
    EXPECT_TRUE(desktop.IsButtonDown(MouseButton::Left));
    EXPECT_TRUE(desktop.IsKeyDown(vk::kControl));
    EXPECT_TRUE(desktop.Sleep(12));
    desktop.Stop();
    EXPECT_FALSE(desktop.Sleep(5));
    // Only the sleep that succeeded moved the clock: 12, not 17.
    EXPECT_EQ(desktop.TickCount(), 12u);
    EXPECT_FALSE(desktop.IsButtonDown(MouseButton::Left));
    EXPECT_FALSE(desktop.IsKeyDown(vk::kControl));
    // Stop releases the button and then the key. Its releases are logged after the sleep.
    EXPECT_EQ(desktop.Log(), "move 5,6\ndown left\nkey down 0x11\nsleep 12\nup left\nkey up 0x11\n");
    desktop.Resume();
    EXPECT_TRUE(desktop.Sleep(1));
}

TEST(SleepGate, WakeAndStopEndSleepsEarly)
{
    SleepGate gate;
    EXPECT_TRUE(gate.Sleep(1));
    for (bool stop : {false, true}) {
        std::thread sleeper([&] { EXPECT_FALSE(gate.Sleep(60'000)); });
        // Keep waking until the sleeper has seen it: it may not have started sleeping yet.
        std::atomic<bool> done = false;
        std::thread waker([&] {
            while (!done) {
                // Wake ends only a sleep in progress. Stop also makes later sleeps fail, which is
                // why the wake pass runs first.
                stop ? gate.Stop() : gate.Wake();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        sleeper.join();
        // This is set only once the sleeper has returned, so the waker keeps trying until its wake
        // was seen.
        done = true;
        waker.join();
    }
    EXPECT_TRUE(gate.IsStopped());
    EXPECT_FALSE(gate.Sleep(60'000)); // at once while stopped
    gate.Resume();
    EXPECT_TRUE(gate.Sleep(1));
}

} // namespace
