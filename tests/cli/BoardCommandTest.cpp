// quorrel-cli board as a user runs it: a rendered picture in, the pieces and moves out.
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

// The process id in the name keeps parallel test runs from sharing files.
std::string Temp(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("quorrel-cli-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// The JSON the command gives for one place: null for an empty place, otherwise the four
// attributes.
nlohmann::json CardJson(const std::optional<sim::Piece>& piece)
{
    if (!piece) return nullptr;
    return {
        {"shape", piece->shape}, {"color", piece->color}, {"eyes", piece->eyes}, {"stalks", piece->stalks}};
}

TEST(BoardCommandTest, ReadsARenderedBoard)
{
    for (std::uint64_t seed : {3u, 42u, 1234u}) {
        const sim::Scene scene = sim::RandomScene(seed);
        const std::string file = Temp("board.png");
        // Only the game area is rendered, not a browser window around it.
        ASSERT_TRUE(sim::RenderGameArea(scene).SavePng(file));
        const CliResult result = RunCli("board " + file + " --json");
        // Removed before the assertions, so a failing run leaves no file behind.
        std::filesystem::remove(file);
        ASSERT_EQ(result.status, 0);
        const auto json = nlohmann::json::parse(result.out);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(json["grid"][i], CardJson(scene.grid[i])) << "seed " << seed;
        // Slots 0 and 1 read as drawn; slot 2 only tells whether the selection is complete.
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ(json["held"][slot], CardJson(scene.held[slot]));
        // A selection is complete only when all three held slots hold a piece.
        const bool complete = scene.held[0] && scene.held[1] && scene.held[2];
        EXPECT_EQ(json["held"][2].is_null(), !complete);
        if (complete) {
            // A complete selection is never reported ready.
            EXPECT_FALSE(json["ready"].get<bool>());
        }
        if (json["ready"].get<bool>()) {
            // Each filled slot counts 1. With one held piece the read must offer 3 - 1 = 2 moves.
            const int held = int(bool(scene.held[0])) + int(bool(scene.held[1]));
            EXPECT_EQ(json["moves"].size(), std::size_t(3 - held)) << "seed " << seed;
        }
    }
}

TEST(BoardCommandTest, NamesTheScreenAndTheStatus)
{
    struct Case
    {
        sim::ScreenKind kind;
        const char* screen;
        const char* status;
    };
    const Case cases[] = {
        {sim::ScreenKind::Playing, "playing", "Monitoring game"},
        {sim::ScreenKind::GameEnd, "game end", "Monitoring game"},
        {sim::ScreenKind::Transition, "transition", "Monitoring game"},
        {sim::ScreenKind::Dialog, "dialog", "Monitoring game"},
    };
    for (const Case& c : cases) {
        // Only the playing screen gets a random board. The other screens start from an empty
        // scene, and all get the number 60.
        sim::Scene scene = c.kind == sim::ScreenKind::Playing ? sim::RandomScene(3) : sim::Scene{};
        scene.screen.kind = c.kind;
        scene.screen.number = 60;
        const std::string file = Temp("screen.png");
        ASSERT_TRUE(sim::RenderGameArea(scene).SavePng(file));
        const CliResult result = RunCli("board " + file + " --json");
        std::filesystem::remove(file);
        ASSERT_EQ(result.status, 0);
        const auto json = nlohmann::json::parse(result.out);
        EXPECT_EQ(json["screen"], c.screen);
        EXPECT_EQ(json["status"], c.status);
        // A screen other than play offers no moves.
        if (c.kind != sim::ScreenKind::Playing) EXPECT_TRUE(json["moves"].empty()) << c.screen;
    }
}

TEST(BoardCommandTest, BadInputGivesOneLineAndAnError)
{
    const std::string notPicture = Temp("notes.png");
    // Text under a .png name, for the "not a picture" case.
    std::ofstream(notPicture) << "these are not pixels\n";
    const std::string small = Temp("small.png");
    CExtBitmap image;
    // A white picture too small to hold the game. Its error must name its size.
    image.Create(100, 80, 0x00FFFFFF);
    ASSERT_TRUE(image.SavePng(small));

    struct Case
    {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"board", "FILE is required"},
        {"board /nonexistent/board.png", "no such file"},
        {"board " + notPicture, "not a picture"},
        {"board " + small, "100 x 80"},
        {"board " + small + " --frobnicate", "not expected: --frobnicate"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunCli(c.args, true);
        EXPECT_NE(result.status, 0) << c.args;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << c.args << ": " << result.out;
        // Each error is exactly one line.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    }
    // Help is not an error and exits with 0.
    EXPECT_EQ(RunCli("board --help").status, 0);
    std::filesystem::remove(notPicture);
    std::filesystem::remove(small);
}

} // namespace
