#pragma once
// A test with the practice game in a real browser (the parameter: "chromium" or "firefox") on
// the test display, and the means to look at the page on the screen and click it.
#include "platform/x11/X11Desktop.h"
#include "sim/render/PageArt.h"
#include "tests/e2e/PageOnScreen.h"
#include "tests/e2e/PracticeBrowser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline const sim::PageLayout kPracticeLayout; // glimmerhob-serve's page

// The top-right corner where Chromium shows its zoom bubble for a few seconds after a zoom key.
inline const Rect kZoomBubble{kPracticeLayout.width - 300, 0, kPracticeLayout.width, 90};

class BrowserFixture : public ::testing::TestWithParam<std::string>
{
  protected:
    // Starts the browser with the server given `serverArgs`; skips without a display or browser.
    void SetUp() override;

    // What the screen shows once the page has drawn the game's current frame: waits until the
    // page shows it exactly (outside `ignore`) or `timeout` passes, and returns the last look.
    PageMatch ShownPage(const Rect& ignore = {}, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Saves the last screen and the page expected on it beside the logs.
    void SaveShot(const std::string& name);
    // An xdotool click at a page point.
    void ClickPage(Point origin, Point page);
    // Raises the browser and gives it the keyboard, then types `keys` (xdotool key names).
    void Keys(const std::vector<std::string>& keys);
    bool WaitFor(const std::function<bool()>& test,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The browser window's outer rectangle now.
    Rect WindowRect();

    std::vector<std::string> serverArgs = {"--seed", "5"};
    std::unique_ptr<X11Desktop> desktop;
    PracticeBrowser browser;
    Rect window; // at the start
    ScreenShot lastShot;
    CExtBitmap lastPage;
};
