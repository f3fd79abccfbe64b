// quorrel-cli window as a user runs it: a rendered browser page in, the located game out.
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process id keeps parallel runs apart; a name can be reused across cases because each file is
// removed after its run.
std::string Temp(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("quorrel-window-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// Only the screen is set; every other part of the scene keeps its default.
sim::Scene OnScreen(sim::ScreenScene screen)
{
    sim::Scene scene;
    scene.screen = screen;
    return scene;
}

TEST(WindowCommandTest, LocatesTheGameInAScreenshot)
{
    // Per case: the expected detection phase, the play-again and ok flags, and the final screen's
    // number (0 when there is none).
    struct Case
    {
        const char* name;
        sim::Scene scene;
        sim::PageLayout layout;
        int phase;
        bool playAgain, ok;
        int result;
    };
    const Case cases[] = {
        {"playing board", sim::RandomScene(4), {}, 3, false, false, 0},
        {"final screen",
         OnScreen({.kind = sim::ScreenKind::Final, .number = 2718}),
         {},
         3,
         true,
         false,
         2718},
        {"message", OnScreen({.kind = sim::ScreenKind::Message}), {}, 3, false, true, 0},
        {"game in the top-right quarter of a wide page",
         sim::RandomScene(9),
         {1280, 900, 700, 0},
         2,
         false,
         false,
         0},
        {"game across the vertical centre line",
         sim::RandomScene(9),
         {1000, 900, 500 - 117, 0},
         5,
         false,
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed right after the run, before the checks, so a failed check leaves no
        // picture behind.
        const std::string file = Temp("page.png");
        ASSERT_TRUE(sim::RenderWindow(c.scene, c.layout).SavePng(file));
        const CliResult result = RunCli("window " + file + " --json");
        std::filesystem::remove(file);
        ASSERT_EQ(result.status, 0);
        const auto json = nlohmann::json::parse(result.out);
        // The expected values sit at fixed offsets from the page origin: the anchor at 117, 429
        // and the game rect at 20, 50, 514 x 420. The text case below shows anchor 317,469 and
        // area 220, 90, 734, 510, which puts its origin at 200, 40.
        const int x = c.layout.originX, y = c.layout.originY;
        EXPECT_EQ(json["anchor"], nlohmann::json({x + 117, y + 429}));
        EXPECT_EQ(json["phase"], c.phase);
        EXPECT_EQ(json["game_rect"], nlohmann::json({x + 20, y + 50, x + 20 + 514, y + 50 + 420}));
        // Every picture is rendered at 1:1, so the scale must be exactly 1.
        EXPECT_EQ(json["scale"], 1.0);
        EXPECT_EQ(json["play_again"], c.playAgain);
        EXPECT_EQ(json["ok"], c.ok);
        EXPECT_EQ(json["result"], c.result);
    }
    // The text form says the same.
    const std::string file = Temp("final.png");
    ASSERT_TRUE(sim::RenderWindow(OnScreen({.kind = sim::ScreenKind::Final, .number = 31})).SavePng(file));
    const CliResult text = RunCli("window " + file);
    std::filesystem::remove(file);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "anchor: 317,469 (found in phase 3)\ngame area: [220, 90, 734, 510]\nscale: 100 %\n"
                        "play again: yes\nok: no\nresult: 31\n");
}

TEST(WindowCommandTest, BadInputGivesOneLineAndAnError)
{
    const std::string notPicture = Temp("notes.png");
    std::ofstream(notPicture) << "these are not pixels\n";
    const std::string small = Temp("small.png");
    // 0x00FFFFFF is white. At 533 x 600 the picture is rejected for its size; at 800 x 600 the
    // size passes, but a blank picture holds no game.
    CExtBitmap image;
    image.Create(533, 600, 0x00FFFFFF);
    ASSERT_TRUE(image.SavePng(small));
    const std::string blank = Temp("blank.png");
    image.Create(800, 600, 0x00FFFFFF);
    ASSERT_TRUE(image.SavePng(blank));
    const std::string folder = Temp("folder");
    // A directory must be reported like a missing path, as "no such file".
    std::filesystem::create_directory(folder);

    struct Case
    {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"window", "FILE is required"},
        {"window /nonexistent/page.png", "no such file"},
        {"window " + folder, "no such file"},
        {"window " + notPicture, "not a picture"},
        {"window " + small, "533 x 600, too small"},
        {"window " + blank, "not in the picture"},
        {"window " + blank + " --frobnicate", "not expected"},
        {"window " + blank + " " + small, "not expected"},
    };
    for (const Case& c : cases) {
        // stderr is merged into the output, so the message is searched for there, and a single
        // newline means the whole output is one line.
        const CliResult result = RunCli(c.args, true);
        EXPECT_NE(result.status, 0) << c.args;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << c.args << ": " << result.out;
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    }
    // Help is the one successful run here: it exits 0 with its usage on stdout.
    const CliResult help = RunCli("window --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quorrel-cli window"), std::string::npos);
    for (const std::string& f : {notPicture, small, blank, folder})
        std::filesystem::remove(f);
}

} // namespace
