// quorrel-cli windows and capture against a real display, run as a user would run them.
#include "engine/CExtBitmap.h"
#include "tests/cli/RunCli.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace {

// The two windows share a class and differ only in size and title. The 520×430 one must be a
// candidate and the 300×200 one must not.
TEST_F(X11Fixture, CliListsWindowsWithTheCandidateRule)
{
    TestWindow game("Glimmerhob ✓", "Chromium", {100, 100, 100 + 520, 100 + 430});
    TestWindow small("Small", "Chromium", {700, 100, 700 + 300, 100 + 200});
    // This waits until the game window is the one at its client origin, so it is mapped and on top
    // before the listing runs.
    ASSERT_TRUE(WaitUntil([&] { return desktop->WindowAt(game.ClientOrigin()) == game.Id(); }));
    const CliResult listed = RunCli("windows --json");
    EXPECT_EQ(listed.status, 0);
    const auto list = nlohmann::json::parse(listed.out);
    int seen = 0;
    for (const auto& w : list) {
        if (w["id"] == game.Id()) {
            // The check mark makes sure a non-ASCII title comes through the JSON unchanged.
            EXPECT_EQ(w["title"], "Glimmerhob ✓");
            EXPECT_EQ(w["class"], "Chromium");
            EXPECT_EQ(w["candidate"], true);
            EXPECT_EQ(w["rect"].size(), 4u);
            ++seen;
        }
        if (w["id"] == small.Id()) {
            EXPECT_EQ(w["candidate"], false);
            ++seen;
        }
    }
    // Each window adds one when found, so 2 means both were listed.
    EXPECT_EQ(seen, 2);
}

TEST_F(X11Fixture, CliCapturesWhatTheEngineSees)
{
    const Rect client{200, 150, 260, 190};
    TestWindow window("Pattern", "QuorrelTest", client, TestPattern, true);
    const auto file = (std::filesystem::temp_directory_path() / "quorrel-cli-capture.png").string();
    // The capture is retried until it matches, because the window may not have drawn its pattern
    // yet.
    ASSERT_TRUE(WaitUntil([&] {
        CExtBitmap picture;
        if (RunCli("capture --rect 200,150,260,190 " + file).status != 0 || !picture.LoadFromFile(file) || picture.GetSize() != std::make_pair(60, 40))
            return false;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const std::uint32_t rgb = window.PatternAt(x, y);
                // The first and third bytes of the pattern value trade places, so 0x112233 is
                // compared as 0x332211.
                if (picture.GetPixel(x, y) != ((rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16)) return false;
            }
        return true;
    }));
    std::filesystem::remove(file);

    // The cases are a three-number rectangle, no rectangle, a rectangle left of the screen, a path
    // that cannot be written and an unknown option. Each must fail with exactly one line of
    // output.
    for (const char* bad : {"capture --rect 1,2,3 x.png", "capture x.png", "capture --rect -9,0,-1,5 x.png",
                            "capture --rect 0,0,5,5 /nonexistent/dir/x.png", "windows --bogus"}) {
        const CliResult r = RunCli(bad, true);
        EXPECT_NE(r.status, 0) << bad;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << bad << ": " << r.out;
    }
}

} // namespace
