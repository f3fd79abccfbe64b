// quorrel-cli capture: a screen rectangle as the engine sees it.
#include "cli/Commands.h"
#include "engine/CExtBitmap.h"
#include "launch/MakeDesktop.h"
#include "screen/ScreenCapture.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr const char* kUsage =
    "usage: quorrel-cli capture --rect L,T,R,B FILE.png\n"
    "Copies the screen rectangle (left, top inclusive; right, bottom exclusive) into a PNG file,\n"
    "exactly as the engine captures the game area: negative edges are raised to 0, parts beyond\n"
    "the right or bottom edge of the screen read black.\n";

bool ParseRect(const std::string& text, Rect& rect)
{
    int values[4] = {};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        auto [next, ec] = std::from_chars(p, end, values[i]);
        if (ec != std::errc()) return false;
        p = next;
        if (i < 3) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    if (p != end) return false;
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

int Fail(const char* reason, const std::string& detail = "")
{
    std::fprintf(stderr, "quorrel-cli capture: %s%s\n", reason, detail.c_str());
    return 2;
}

} // namespace

int RunCapture(const Args& args)
{
    Rect rect;
    bool haveRect = false;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--rect") {
            if (i + 1 >= args.size() || !ParseRect(args[i + 1], rect))
                return Fail("--rect needs four integers L,T,R,B");
            haveRect = true;
            ++i;
        } else if (arg.starts_with("-")) {
            return Fail("unknown option ", "'" + arg + "' (try --help)");
        } else if (file.empty()) {
            file = arg;
        } else {
            return Fail("more than one output file: ", "'" + arg + "'");
        }
    }
    if (!haveRect) return Fail("missing --rect L,T,R,B (try --help)");
    if (file.empty()) return Fail("missing the output file FILE.png (try --help)");

    std::string error;
    auto desktop = MakeDesktop(error);
    if (!desktop) return Fail("", error);
    CExtBitmap bitmap;
    int bitsPerPixel = 0;
    if (!CaptureScreenRect(*desktop, bitmap, rect, bitsPerPixel))
        return Fail("nothing to capture: the rectangle is empty or lies wholly left of or above the screen");
    if (!bitmap.SavePng(file)) return Fail("cannot write ", "'" + file + "'");
    const auto [width, height] = bitmap.GetSize();
    std::printf("%s: %d x %d pixels, display depth %d\n", file.c_str(), width, height, bitsPerPixel);
    return 0;
}
