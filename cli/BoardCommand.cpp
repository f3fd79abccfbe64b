// quorrel-cli board FILE [--json]: the recognition and the move search on a game-area picture.
#include "board/CGlimmerhobBoard.h"
#include "cli/CardJson.h"
#include "cli/CommandLine.h"
#include "engine/CExtBitmap.h"
#include "engine/MoveSearch.h"
#include "platform/picture/PictureDesktop.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The size of the game area that ReadBoard expects; any other size is refused before the board is
// built.
constexpr int kAreaWidth = 514;
constexpr int kAreaHeight = 420;

// A short text for one piece, such as "blue/round/2e3s". A shape or colour out of range prints as
// table entry 0 ("-" or "?"), so a bad read can never index past the tables.
std::string Describe(const Card& card)
{
    static const char* const kShapes[] = {"-", "drop", "round", "notched", "taken"};
    static const char* const kColors[] = {"?", "red", "blue", "yellow"};
    if (card.m_nShape == 0) return "-";
    if (card.m_nShape == 4) return "taken";
    const int shape = card.m_nShape >= 0 && card.m_nShape <= 4 ? card.m_nShape : 0;
    const int color = card.m_nColor >= 0 && card.m_nColor <= 3 ? card.m_nColor : 0;
    return std::string(kColors[color]) + "/" + kShapes[shape] + "/" + std::to_string(card.m_nEyes) + "e" +
           std::to_string(card.m_nStalks) + "s";
}

// Prints the grid as 3 rows of 5 places, each padded to 20 characters. Each move is shown as
// index@(x,y) using its click point, not its panel point.
void PrintText(const BoardSnapshot& snapshot, const char* screen, const std::string& status)
{
    std::printf("screen: %s\nstatus: %s\n", screen, status.c_str());
    std::printf("ready: %s\n", snapshot.m_bReady ? "yes" : "no");
    std::printf("held:");
    for (const Card& card : snapshot.m_held)
        std::printf(" %s", Describe(card).c_str());
    std::printf("\ngrid:\n");
    for (int row = 0; row < 3; ++row) {
        std::printf(" ");
        for (int column = 0; column < 5; ++column)
            std::printf(" %-20s", Describe(snapshot.m_grid[row * 5 + column]).c_str());
        std::printf("\n");
    }
    std::printf("moves:");
    if (snapshot.m_moves.empty()) std::printf(" none");
    for (const Move& move : snapshot.m_moves)
        std::printf(" %d@(%d,%d)", move.m_nIndex, move.m_clickX, move.m_clickY);
    std::printf("\n");
}

} // namespace

int RunBoard(const Args& args)
{
    CLI::App app{
        "Reads a 514 x 420 picture of the game area (PNG, BMP, JPEG or GIF) and prints the screen it\n"
        "shows, the status Quorrel would report, the pieces it recognises and the moves it would play.",
        "quorrel-cli board"};
    std::string file;
    bool json = false;
    app.add_option("FILE", file, "the picture of the game area")->required();
    app.add_flag("--json", json, "print one JSON object");
    // Returns here with 0 after --help, or with 2 after bad arguments; -1 means go on.
    if (const int exit = ParseArguments(app, args); exit >= 0) return exit;
    std::error_code error;
    // The error_code overload does not throw, so a missing path, a directory and a failed check
    // all get the same message and exit 1.
    if (!std::filesystem::is_regular_file(file, error)) {
        std::fprintf(stderr, "quorrel-cli board: %s: no such file\n", file.c_str());
        return 1;
    }
    CExtBitmap image;
    if (!image.LoadFromFile(file)) {
        std::fprintf(stderr, "quorrel-cli board: %s: not a picture this program can read\n", file.c_str());
        return 1;
    }
    // Compares the width and height as one pair, so a picture wrong in either dimension ends with
    // exit 1.
    if (image.GetSize() != std::make_pair(kAreaWidth, kAreaHeight)) {
        std::fprintf(stderr, "quorrel-cli board: %s: the picture is %d x %d, not the %d x %d game area\n",
                     file.c_str(), image.m_nWidth, image.m_nHeight, kAreaWidth, kAreaHeight);
        return 1;
    }

    // The board reads the file as it reads a capture: screen check first, then the pieces. No
    // window shows the game, so the probes that look at one answer no and nothing is clicked.
    PictureDesktop desktop;
    // PictureDesktop shows no window, so the board's screen probes find nothing and no click can
    // be sent.
    CGlimmerhobBoard board(desktop);
    const char* screen = nullptr;
    {
        // m_snapshot is read and written under m_csBoard, and ReadBoard and PlanMoves both change
        // it. Moves are planned only when the playing board was found, so other screens print
        // whatever moves ReadBoard left.
        std::lock_guard lock(board.m_csBoard);
        // A null game rectangle together with a file name makes the board read the picture instead
        // of a capture.
        board.ReadBoard(nullptr, file.c_str());
        if (board.m_bBoardFound) PlanMoves(board.m_snapshot);
        screen = CGlimmerhobBoard::ScreenStateName(board.GetScreenState());
    }
    const BoardSnapshot& snapshot = board.m_snapshot;
    // The JSON form is the snapshot's shared form plus "screen" and "status".
    if (json) {
        nlohmann::json out = SnapshotToJson(snapshot);
        out["screen"] = screen;
        out["status"] = board.GetStatusText();
        std::printf("%s\n", out.dump().c_str());
    } else {
        PrintText(snapshot, screen, board.GetStatusText());
    }
    // Exit 0 once the picture has the game area's size, whatever screen it shows.
    return 0;
}
