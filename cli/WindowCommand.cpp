// quorrel-cli window FILE [--json]: the game locator on a whole-window screenshot, through the
// picture desktop: the anchor, the game area's rectangle, the probes and the final result.
#include "cli/CommandLine.h"
#include "platform/picture/PictureDesktop.h"
#include "screen/GameScreen.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The game area's size in pixels, used by the size check below and by its message.
constexpr int kAreaWidth = 514;
constexpr int kAreaHeight = 420;
// The game area's top-left in game coordinates, whose origin lies (117, 429) up-left of the anchor.
constexpr int kAreaLeft = 20;
constexpr int kAreaTop = 50;
// The smallest window that holds the game area with the game's origin inside it.
constexpr int kMinWidth = kAreaLeft + kAreaWidth;
constexpr int kMinHeight = kAreaTop + kAreaHeight;
// One phase searches one region: the four quarters and the two centre strips cover the window.
constexpr int kPhases = 6;

// Newlines become spaces so each message stays on one stderr line; every failure in this command
// exits with 1.
int Fail(const std::string& message)
{
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "quorrel-cli window: %s\n", line.c_str());
    return 1;
}

} // namespace

int RunWindow(const Args& args)
{
    CLI::App app{"Finds the game in a screenshot of a whole browser window (PNG, BMP, JPEG or GIF), as the\n"
                 "program finds it on the screen, and prints the anchor, the game area's rectangle\n"
                 "(left, top, right, bottom; right and bottom exclusive), the Play Again and OK probes and\n"
                 "the final result written beside the game.",
                 "quorrel-cli window"};
    std::string file;
    bool json = false;
    app.add_option("FILE", file, "the screenshot")->required();
    app.add_flag("--json", json, "print one JSON object");
    // A non-negative result from ParseArguments ends the command with that code.
    if (const int exit = ParseArguments(app, args); exit >= 0) return exit;

    // The error_code overload means a missing or inaccessible path takes the "no such file" branch
    // instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return Fail(file + ": no such file");
    // A file that exists but cannot be opened gets its own message, apart from the format failure
    // below.
    if (!std::ifstream(file, std::ios::binary)) return Fail(file + ": cannot be read");
    PictureDesktop desktop;
    if (!desktop.LoadScreen(file, "Glimmerhob", "Picture"))
        return Fail(file + ": not a picture this program can read");
    const Point size = desktop.ScreenSize();
    // A picture smaller than 534 x 470 in either direction is refused with its actual size in the
    // message.
    if (size.x < kMinWidth || size.y < kMinHeight)
        return Fail(file + ": the picture is " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                    ", too small to hold the " + std::to_string(kAreaWidth) + " x " +
                    std::to_string(kAreaHeight) + " game area");

    GameScreen screen(desktop);
    bool found = false;
    // LocateGameArea is called at most kPhases times and stops at the first success; by the
    // comment above, one call per region means six calls cover the whole window.
    for (int tries = 0; tries < kPhases && !found; ++tries)
        found = screen.LocateGameArea();
    if (!found) return Fail(file + ": the game is not in the picture");

    const Point anchor = screen.GetAnchor();
    // The game rectangle is the area's window-relative rectangle shifted by the window's top-left:
    // with a window left of 100 and an area left of 20, the game's left is 120.
    const Rect window = screen.LocatedWindowRect();
    const Rect area = screen.GameAreaInWindow();
    const Rect game{window.left + area.left, window.top + area.top, window.left + area.right,
                    window.top + area.bottom};
    const DisplayScale& scale = screen.Scale();
    const char* filter = scale.filter == ScaleFilter::Sharp ? "sharp" : "smooth";
    // Each probe counts as present only when its call returns 'X'.
    const bool playAgain = screen.FindPlayAgainButton(false) == 'X';
    const bool ok = screen.FindOkButton(false) == 'X';
    const std::int32_t result = screen.ReadResultNumber();

    if (json) {
        // ordered_json keeps the keys in the order written here.
        const nlohmann::ordered_json out = {{"anchor", {anchor.x, anchor.y}},
                                            {"phase", screen.SearchPhase()},
                                            {"scale", scale.factor},
                                            {"filter", filter},
                                            {"game_rect", {game.left, game.top, game.right, game.bottom}},
                                            {"play_again", playAgain},
                                            {"ok", ok},
                                            {"result", result}};
        std::printf("%s\n", out.dump().c_str());
        return 0;
    }
    std::printf("anchor: %d,%d (found in phase %d)\n", anchor.x, anchor.y, screen.SearchPhase());
    std::printf("game area: [%d, %d, %d, %d]\n", game.left, game.top, game.right, game.bottom);
    // A factor of 1.25 prints "125 %", followed by " (sharp)" or " (smooth)" unless the scale is
    // the unit scale.
    std::printf("scale: %g %%%s\n", scale.factor * 100, scale.IsUnit() ? "" : (std::string(" (") + filter + ")").c_str());
    std::printf("play again: %s\n", playAgain ? "yes" : "no");
    std::printf("ok: %s\n", ok ? "yes" : "no");
    std::printf("result: %d\n", int(result));
    return 0;
}
