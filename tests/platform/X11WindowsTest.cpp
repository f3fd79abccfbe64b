// Window enumeration on a real X server, with openbox or with no window manager at all.
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <algorithm>

#include "platform/x11/X11Connection.h" // after gtest: Xlib defines None

namespace {

class X11Windows : public X11Fixture
{
  protected:
    // Our windows' ids in the listed order (topmost first).
    std::vector<WindowId> Order(std::initializer_list<const TestWindow*> windows)
    {
        std::vector<WindowId> order;
        for (const WindowInfo& info : desktop->ListWindows())
            for (const TestWindow* w : windows)
                if (w->Id() == info.id && info.visible) order.push_back(info.id);
        return order;
    }
    const WindowInfo* Find(const std::vector<WindowInfo>& list, WindowId id)
    {
        auto it = std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) { return w.id == id; });
        return it == list.end() ? nullptr : &*it;
    }
};

TEST_F(X11Windows, StackingOrderFollowsRaiseAndLower)
{
    TestWindow a("Stack A", "QuorrelTest", {100, 100, 400, 300});
    TestWindow b("Stack B", "QuorrelTest", {150, 150, 450, 350});
    TestWindow c("Stack C", "QuorrelTest", {200, 200, 500, 400});
    EXPECT_TRUE(WaitUntil([&] {
        return Order({&a, &b, &c}) == std::vector<WindowId>{c.Id(), b.Id(), a.Id()};
    }));
    a.Raise();
    EXPECT_TRUE(WaitUntil([&] {
        return Order({&a, &b, &c}) == std::vector<WindowId>{a.Id(), c.Id(), b.Id()};
    }));
    c.Lower();
    EXPECT_TRUE(WaitUntil([&] {
        return Order({&a, &b, &c}) == std::vector<WindowId>{a.Id(), b.Id(), c.Id()};
    }));
    // The window at a point is the topmost one there.
    EXPECT_EQ(desktop->WindowAt(a.ClientOrigin()), a.Id());
    const Point shared{210, 210};
    EXPECT_EQ(desktop->WindowAt(shared), a.Id());
    b.Raise();
    EXPECT_TRUE(WaitUntil([&] { return desktop->WindowAt(shared) == b.Id(); }));
}

TEST_F(X11Windows, DescribesTitleClassAndOuterRectangle)
{
    const std::string title = "Glimmerhob — Zentava ✓ Grüße 日本語";
    TestWindow w(title, "Glimmerhob-Test", {300, 200, 300 + 520, 200 + 430});
    // The outer rectangle holds the client area; a manager's frame adds a title bar above it.
    // (A manager places a new window in steps: wait until it is where it stays.)
    WindowInfo info;
    Point origin;
    EXPECT_TRUE(WaitUntil([&] {
        origin = w.ClientOrigin();
        return desktop->GetWindowInfo(w.Id(), info) && info.visible && info.rect.left <= origin.x &&
               info.rect.top <= origin.y && info.rect.right >= origin.x + 520 &&
               info.rect.bottom >= origin.y + 430;
    })) << info.rect.left
        << "," << info.rect.top << "," << info.rect.right << "," << info.rect.bottom;
    EXPECT_EQ(info.title, title);
    EXPECT_EQ(info.className, "Glimmerhob-Test");
    EXPECT_FALSE(info.minimised);
    if (desktop->HasWindowManager())
        EXPECT_LT(info.rect.top, origin.y);
    else
        EXPECT_EQ(info.rect, (Rect{origin.x, origin.y, origin.x + 520, origin.y + 430}));

    w.SetLatin1Name("Gr\xFC\xDF"
                    "e aus M\xFCnchen");
    EXPECT_TRUE(WaitUntil([&] {
        return desktop->GetWindowInfo(w.Id(), info) && info.title == "Grüße aus München";
    })) << info.title;
}

TEST_F(X11Windows, MinimisingUnmappingAndClosingAreSeen)
{
    TestWindow w("Life cycle", "QuorrelTest", {120, 140, 620, 600});
    TestWindow other("Bystander", "QuorrelTest", {700, 140, 900, 300});
    WindowInfo info;
    ASSERT_TRUE(WaitUntil([&] { return desktop->GetWindowInfo(w.Id(), info) && info.visible; }));

    if (desktop->HasWindowManager()) {
        w.Minimise();
        EXPECT_TRUE(WaitUntil([&] { return desktop->GetWindowInfo(w.Id(), info) && info.minimised; }));
        EXPECT_TRUE(info.visible); // a minimised window keeps its visible style
        w.Map();
        EXPECT_TRUE(WaitUntil([&] { return desktop->GetWindowInfo(w.Id(), info) && !info.minimised; }));
    }

    w.Unmap();
    EXPECT_TRUE(WaitUntil([&] {
        const auto list = desktop->ListWindows();
        const WindowInfo* listed = Find(list, w.Id());
        return !listed || !listed->visible;
    }));
    EXPECT_TRUE(desktop->IsWindow(w.Id()));

    w.Close();
    EXPECT_TRUE(WaitUntil([&] { return !desktop->IsWindow(w.Id()); }));
    EXPECT_FALSE(desktop->GetWindowInfo(w.Id(), info));
    const auto after = desktop->ListWindows();
    EXPECT_EQ(Find(after, w.Id()), nullptr);
    EXPECT_NE(Find(after, other.Id()), nullptr);
    EXPECT_FALSE(desktop->BringToForeground(w.Id()));
}

TEST_F(X11Windows, BringToForegroundRaisesAndFocuses)
{
    TestWindow a("Front A", "QuorrelTest", {100, 100, 400, 300});
    TestWindow b("Front B", "QuorrelTest", {150, 150, 450, 350});
    for (const TestWindow* w : {&a, &b, &a}) {
        ASSERT_TRUE(desktop->BringToForeground(w->Id()));
        EXPECT_TRUE(WaitUntil([&] { return desktop->ForegroundWindow() == w->Id(); }));
        EXPECT_TRUE(WaitUntil([&] {
            const auto order = Order({&a, &b});
            return !order.empty() && order.front() == w->Id();
        }));
    }
}

// The desktop's scale, as the game search is told to try it first.
TEST(ScaleFromResources, ReadsXftDpiAndNothingElse)
{
    const std::pair<const char*, double> cases[] = {
        {"", 1.0},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
        {"Xft.dpi:144", 1.5},
        {"Xft.dpi: 120.5\n", 120.5 / 96},
        {"Xcursor.size:\t24\n*Xft.dpi:\t192\n", 1.0}, // a pattern, not the resource itself
        {"Xft.dpi:\tlarge\n", 1.0},
        {"Xft.dpi:\t0\n", 1.0},
        {"Xft.dpi:\t9600\n", 1.0},
    };
    for (const auto& [resources, scale] : cases)
        EXPECT_DOUBLE_EQ(ScaleFromResources(resources), scale) << resources;
}

} // namespace
