// quorrel-cli capture: a screen rectangle as the engine sees it.
#include "cli/CommandLine.h"
#include "engine/CExtBitmap.h"
#include "launch/MakeDesktop.h"
#include "screen/ScreenCapture.h"

#include <cstdio>

namespace {

// The reason and the detail are printed together on one line, so a failure message can come from
// either part, and every failure exits 2.
int Fail(const char* reason, const std::string& detail = "")
{
    std::fprintf(stderr, "quorrel-cli capture: %s%s\n", reason, detail.c_str());
    return 2;
}

} // namespace

int RunCapture(const Args& args)
{
    CLI::App app{
        "Copies the screen rectangle (left, top inclusive; right, bottom exclusive) into a PNG file,\n"
        "exactly as the engine captures the game area: negative edges are raised to 0, parts beyond\n"
        "the right or bottom edge of the screen read black.",
        "quorrel-cli capture"};
    std::string rectText, file;
    // The validator rejects any text that ParseRect refuses, so the ParseRect call below always
    // succeeds.
    app.add_option("--rect", rectText, "the screen rectangle")
        ->required()
        ->check(RectText())
        ->type_name("L,T,R,B");
    app.add_option("FILE.png", file, "the PNG file to write")->required();
    if (const int exit = ParseArguments(app, args); exit >= 0) return exit;
    Rect rect;
    ParseRect(rectText, rect);
    std::string error;
    auto desktop = MakeDesktop(error);
    // An empty reason, so the line carries only the desktop's own explanation.
    if (!desktop) return Fail("", error);
    CExtBitmap bitmap;
    int bitsPerPixel = 0;
    // Also gives the display depth, which is printed in the last line.
    if (!CaptureScreenRect(*desktop, bitmap, rect, bitsPerPixel))
        return Fail("nothing to capture: the rectangle is empty or lies wholly left of or above the screen");
    if (!bitmap.SavePng(file)) return Fail("cannot write ", "'" + file + "'");
    // The size printed is the bitmap's own, which can differ from the rectangle asked for.
    const auto [width, height] = bitmap.GetSize();
    std::printf("%s: %d x %d pixels, display depth %d\n", file.c_str(), width, height, bitsPerPixel);
    return 0;
}
