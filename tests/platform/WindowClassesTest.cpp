/*
 * Checks which windows count as game-window candidates by varying one property of a candidate
 * browser window per case. Also checks which class names and Wayland app ids are treated as
 * browsers whose zoom is reset.
 */
#include "platform/WindowClasses.h"

#include <gtest/gtest.h>

namespace {

WindowInfo Browser()
{
    // The baseline passes every check: titled, visible, not minimised, 800 x 600, with a class
    // outside the skip list.
    return {7, "Glimmerhob - Zentava", "Chromium", {10, 20, 10 + 800, 20 + 600}, true, false};
}

TEST(WindowClasses, GameWindowCandidates)
{
    struct Case
    {
        const char* name;
        void (*change)(WindowInfo&);
        bool candidate;
    };
    // Size limits come from the numbers: 451 x 401 passes, but 450 wide or 400 high fails, so both
    // sides must exceed them. Skip names match anywhere in the class and are case-sensitive.
    // Dialogs pass, while desktop, dock, splash and menu types fail whatever their class.
    const Case cases[] = {
        {"a large browser window", [](WindowInfo&) {}, true},
        {"451 x 401",
         [](WindowInfo& w) {
             w.rect = {0, 0, 451, 401};
         },
         true},
        {"450 wide",
         [](WindowInfo& w) {
             w.rect = {0, 0, 450, 600};
         },
         false},
        {"400 high",
         [](WindowInfo& w) {
             w.rect = {0, 0, 600, 400};
         },
         false},
        {"hidden", [](WindowInfo& w) { w.visible = false; }, false},
        {"minimised", [](WindowInfo& w) { w.minimised = true; }, false},
        {"untitled", [](WindowInfo& w) { w.title.clear(); }, false},
        {"Microsoft Store anywhere in the title", [](WindowInfo& w) { w.title = "Apps - Microsoft Store!"; },
         false},
        {"class beginning with a skipped name", [](WindowInfo& w) { w.className = "WindowsForms10.Window"; },
         false},
        {"skipped name inside the class", [](WindowInfo& w) { w.className = "MyButtonBar"; }, false},
        {"skip test is case-sensitive", [](WindowInfo& w) { w.className = "windowsforms"; }, true},
        {"an X11 panel", [](WindowInfo& w) { w.className = "Xfce4-panel"; }, false},
        {"this program", [](WindowInfo& w) { w.className = "Quorrel"; }, false},
        {"a dialog", [](WindowInfo& w) { w.type = WindowType::Dialog; }, true},
        {"a desktop, whatever its class", [](WindowInfo& w) { w.type = WindowType::Desktop; }, false},
        {"a dock, whatever its class", [](WindowInfo& w) { w.type = WindowType::Dock; }, false},
        {"a splash screen", [](WindowInfo& w) { w.type = WindowType::Splash; }, false},
        {"a menu", [](WindowInfo& w) { w.type = WindowType::Menu; }, false},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so the changes never add up.
        WindowInfo window = Browser();
        c.change(window);
        EXPECT_EQ(IsGameWindowCandidate(window), c.candidate) << c.name;
    }
}

TEST(WindowClasses, ZoomResetBrowsers)
{
    // The list mixes capitalised and lower-case forms, covering X11 classes and Wayland app ids.
    for (const char* cls : {"IEFrame", "Chrome_WidgetWin_1", "MozillaWindowClass", "Chromium", "firefox-esr",
                            "Google-chrome", "Firefox", "chromium", "firefox", "Navigator",
                            // Wayland app ids
                            "chrome-127.0.0.1__-Default", "org.mozilla.firefox", "google-chrome", "brave-browser"})
        EXPECT_TRUE(IsZoomResetBrowserClass(cls)) << cls;
    // An empty class is not a browser.
    for (const char* cls : {"ApplicationFrameWindow", "XTerm", "Glimmerhob", "", "foot", "org.gnome.Nautilus"})
        EXPECT_FALSE(IsZoomResetBrowserClass(cls)) << cls;
}

} // namespace
