// Capture on a real X server: exact pixels, the screen edges, both copy methods, no leaks.
#include "engine/CExtBitmap.h"
#include "screen/ScreenCapture.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Method = X11Desktop::CaptureMethod;

// The capture buffer holds 4 bytes per pixel: blue, green, red and one unused byte. They are
// reassembled as 0xRRGGBB to compare with PatternAt.
std::uint32_t RgbAt(const std::vector<std::uint8_t>& bgrx, std::size_t index)
{
    return std::uint32_t(bgrx[index * 4 + 2]) << 16 | std::uint32_t(bgrx[index * 4 + 1]) << 8 |
           bgrx[index * 4];
}

// Pixels of the rectangle that differ from what the window painted there.
int Mismatches(Desktop& desktop, const TestWindow& window, Rect client, Rect rect)
{
    std::vector<std::uint8_t> pixels(std::size_t(rect.Width()) * rect.Height() * 4);
    // A failed capture returns -1, so a `== 0` check fails rather than passing.
    if (!desktop.Capture(rect, pixels.data(), rect.Width() * 4)) return -1;
    int wrong = 0;
    for (int y = 0; y < rect.Height(); ++y)
        for (int x = 0; x < rect.Width(); ++x) {
            const Point screen{rect.left + x, rect.top + y};
            const std::uint32_t expected =
                client.Contains(screen) ? window.PatternAt(screen.x - client.left, screen.y - client.top) : 0;
            wrong += RgbAt(pixels, std::size_t(y) * rect.Width() + x) != expected;
        }
    return wrong;
}

TEST_F(X11Fixture, CaptureGivesExactlyThePaintedPixels)
{
    ASSERT_EQ(desktop->ColorDepth(), 24);
    const Rect client{300, 200, 300 + 514, 200 + 420};
    TestWindow window("Pattern", "QuorrelTest", client, TestPattern, true);
    // Both copy methods are checked in turn. WaitUntil retries until the window's painting has
    // reached the screen.
    for (Method method : {Method::Shm, Method::GetImage}) {
        ASSERT_TRUE(desktop->SetCaptureMethod(method));
        EXPECT_TRUE(WaitUntil([&] { return Mismatches(*desktop, window, client, client) == 0; }))
            << "method " << int(method);
        // A one-pixel rectangle at client offset (10, 5) checks the smallest capture.
        EXPECT_EQ(Mismatches(*desktop, window, client, {310, 205, 311, 206}), 0);
    }
}

TEST_F(X11Fixture, CaptureAtTheScreenEdges)
{
    const Point screen = desktop->ScreenSize();
    const Rect topLeft{0, 0, 60, 40};
    const Rect bottomRight{screen.x - 60, screen.y - 40, screen.x, screen.y};
    TestWindow first("Corner", "QuorrelTest", topLeft, TestPattern, true);
    TestWindow last("Corner", "QuorrelTest", bottomRight, TestPattern, true);
    // Painting is awaited once, so later mismatches come from the capture method alone.
    ASSERT_TRUE(WaitUntil([&] { return Mismatches(*desktop, first, topLeft, topLeft) == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return Mismatches(*desktop, last, bottomRight, bottomRight) == 0; }));

    for (Method method : {Method::Shm, Method::GetImage}) {
        ASSERT_TRUE(desktop->SetCaptureMethod(method));
        // Past the right and bottom edges: full size, black beyond the screen.
        EXPECT_EQ(Mismatches(*desktop, last, bottomRight,
                             {screen.x - 10, screen.y - 5, screen.x + 20, screen.y + 9}),
                  0);
        // A rectangle reaching past the left and top edges is captured from the screen's origin.
        CExtBitmap bitmap;
        int bits = 0;
        // {-8, -5, 30, 20} is raised to start at 0, giving 30 x 20 pixels from the screen's
        // origin.
        ASSERT_TRUE(CaptureScreenRect(*desktop, bitmap, {-8, -5, 30, 20}, bits));
        EXPECT_EQ(bits, 24);
        ASSERT_EQ(bitmap.GetSize(), std::make_pair(30, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const std::uint32_t rgb = first.PatternAt(x, y);
                // COLORREF is 0x00BBGGRR, so red and blue are swapped: 0x112233 becomes 0x332211.
                const COLORREF expected = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
                ASSERT_EQ(bitmap.GetPixel(x, y), expected) << x << "," << y;
            }
        // A rectangle wholly left of the screen fails.
        EXPECT_FALSE(CaptureScreenRect(*desktop, bitmap, {-30, 5, -1, 20}, bits));
    }
}

// Segments this process created that still exist.
int OwnShmSegments()
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // header
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, size = 0, creator = 0;
        std::string perms;
        // Each row lists key, shmid, perms, size and then the creating pid, so the fifth field is
        // compared with getpid().
        fields >> key >> id >> perms >> size >> creator;
        count += creator == getpid();
    }
    return count;
}

// X resources held by every connection of this process, as the server counts them.
long OwnXResources()
{
    // The query uses its own connection. Its resources are counted with the rest each time, so
    // before and after stay comparable.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    // Client 0 with the PID mask asks for the pid of every client.
    XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    long found = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &all, &found, &values) == Success) {
        for (long i = 0; i < found; ++i) {
            if (XResGetClientPid(&values[i]) != getpid()) continue;
            const auto& [client, length, value] = values[i];
            int types = 0;
            XResType* resources = nullptr;
            // This older call answers True on success, unlike XResQueryClientIds.
            if (XResQueryClientResources(display, client.client, &types, &resources)) {
                // Resource counts of all types are summed for each client that belongs to this
                // process.
                for (int t = 0; t < types; ++t)
                    count += long(resources[t].count);
                XFree(resources);
            }
        }
        XResClientIdsDestroy(found, values);
    } else {
        // A failed query gives -1, which never matches the baseline.
        count = -1;
    }
    XCloseDisplay(display);
    return count;
}

long OpenFds()
{
    // The directory iterator holds one descriptor itself, the same at each count.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

TEST_F(X11Fixture, TenThousandCapturesLeakNothing)
{
    // The second size, 514 x 420, is the largest and sets the pixel buffer size. The warm-up
    // capture at that size makes the segment.
    const Rect sizes[] = {{0, 0, 16, 16}, {10, 20, 524, 440}, {5, 5, 69, 53}, {0, 0, 300, 2}};
    std::vector<std::uint8_t> pixels(514 * 420 * 4);
    CExtBitmap bitmap;
    int bits = 0;
    // Warm up: the segment is made once, at the largest size.
    for (const Rect& rect : sizes)
        ASSERT_TRUE(desktop->Capture(rect, pixels.data(), rect.Width() * 4));
    const int shmBefore = OwnShmSegments();
    const long resourcesBefore = OwnXResources();
    ASSERT_GT(resourcesBefore, 0); // at least the segment: the count works
    const long fdsBefore = OpenFds();
    // With Shm exactly one segment is expected to exist after warm-up, and none with GetImage.
    EXPECT_EQ(shmBefore, desktop->GetCaptureMethod() == Method::Shm ? 1 : 0); // the count works
    for (int i = 0; i < 10'000; ++i) {
        const Rect& rect = sizes[i % 4];
        // Because i % 4 picks the size and i % 2 the path, sizes 1 and 3 go through Capture, and
        // sizes 0 and 2 through CaptureScreenRect into one reused bitmap.
        if (i % 2) {
            ASSERT_TRUE(desktop->Capture(rect, pixels.data(), rect.Width() * 4));
        } else {
            ASSERT_TRUE(CaptureScreenRect(*desktop, bitmap, rect, bits));
        }
    }
    EXPECT_EQ(OwnShmSegments(), shmBefore);
    EXPECT_EQ(OwnXResources(), resourcesBefore);
    EXPECT_EQ(OpenFds(), fdsBefore);
    desktop.reset();
    // Destroying the desktop must remove its segment.
    EXPECT_EQ(OwnShmSegments(), 0);
}

} // namespace

namespace {

// The GUI thread and the play worker share one backend.
TEST_F(X11Fixture, TwoThreadsShareTheBackend)
{
    TestWindow window("Shared", "QuorrelTest", {300, 200, 400, 280}, TestPattern, true);
    std::atomic<int> failures = 0;
    // The worker captures the window's rectangle 300 times while the main thread makes 100 rounds
    // of window and pointer queries.
    std::thread worker([&] {
        CExtBitmap bitmap;
        int bits = 0;
        for (int i = 0; i < 300; ++i)
            failures += !CaptureScreenRect(*desktop, bitmap, {300, 200, 400, 280}, bits);
    });
    for (int i = 0; i < 100; ++i) {
        desktop->ListWindows();
        failures += !desktop->IsWindow(window.Id());
        // (350, 250) lies inside the window's rectangle {300, 200, 400, 280}.
        failures += desktop->WindowAt({350, 250}) != window.Id();
        desktop->CursorPos();
        desktop->IsButtonDown(MouseButton::Left);
    }
    worker.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
