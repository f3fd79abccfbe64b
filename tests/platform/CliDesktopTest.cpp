// quorrel-cli windows and capture against a real display, run as a user would run them.
#include "engine/CExtBitmap.h"
#include "tests/support/TestWindow.h"
#include "tests/support/X11Fixture.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

namespace {

// Runs quorrel-cli with `arguments`; its standard output, and the exit code in `code`.
std::string RunCli(const std::string& arguments, int& code)
{
    std::string output;
    FILE* pipe = popen((std::string(QUORREL_CLI) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST_F(X11Fixture, CliListsWindowsWithTheCandidateRule)
{
    TestWindow game("Glimmerhob ✓", "Chromium", {100, 100, 100 + 520, 100 + 430});
    TestWindow small("Small", "Chromium", {700, 100, 700 + 300, 100 + 200});
    ASSERT_TRUE(WaitUntil([&] { return desktop->WindowAt(game.ClientOrigin()) == game.Id(); }));
    int code = -1;
    const auto list = nlohmann::json::parse(RunCli("windows --json", code));
    EXPECT_EQ(code, 0);
    int seen = 0;
    for (const auto& w : list) {
        if (w["id"] == game.Id()) {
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
    EXPECT_EQ(seen, 2);
}

TEST_F(X11Fixture, CliCapturesWhatTheEngineSees)
{
    const Rect client{200, 150, 260, 190};
    TestWindow window("Pattern", "QuorrelTest", client, TestPattern, true);
    const auto file = (std::filesystem::temp_directory_path() / "quorrel-cli-capture.png").string();
    int code = -1;
    ASSERT_TRUE(WaitUntil([&] {
        RunCli("capture --rect 200,150,260,190 " + file, code);
        CExtBitmap picture;
        if (code != 0 || !picture.LoadFromFile(file) || picture.GetSize() != std::make_pair(60, 40))
            return false;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const std::uint32_t rgb = window.PatternAt(x, y);
                if (picture.GetPixel(x, y) != ((rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16)) return false;
            }
        return true;
    }));
    std::filesystem::remove(file);

    for (const char* bad : {"capture --rect 1,2,3 x.png", "capture x.png", "capture --rect -9,0,-1,5 x.png",
                            "capture --rect 0,0,5,5 /nonexistent/dir/x.png", "windows --bogus"}) {
        RunCli(bad, code);
        EXPECT_NE(code, 0) << bad;
    }
}

} // namespace
