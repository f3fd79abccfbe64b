// quorrel-cli text: the glyph recogniser on a rectangle of a picture file.
#include "cli/Commands.h"
#include "engine/CExtBitmap.h"
#include "textrecog/WindowCapture.h"
#include "textrecog/TextRecog.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: quorrel-cli text FILE --rect L,T,R,B [--text RRGGBB] [--back RRGGBB] [--tolerance N] [--json]\n"
    "  Reads the digits written in the rectangle (edges inclusive, picture pixels) of a picture\n"
    "  and prints the text read ('.' for a glyph not recognised) and the number it makes.\n"
    "  Defaults: white text (FFFFFF) on black (000000), tolerance 25 per channel.\n";

int Fail(const std::string& reason, int code = 2)
{
    std::fprintf(stderr, "quorrel-cli text: %s\n", reason.c_str());
    return code;
}

std::optional<int> ParseInt(std::string_view s)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

// "RRGGBB" as 0x00BBGGRR.
std::optional<COLORREF> ParseColor(std::string_view s)
{
    unsigned rgb = 0;
    if (s.size() != 6) return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), rgb, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return COLORREF((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

std::optional<std::array<int, 4>> ParseRect(std::string_view s)
{
    std::array<int, 4> rect{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? s.find(',') : s.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const auto value = ParseInt(s.substr(0, comma));
        if (!value) return std::nullopt;
        rect[i] = *value;
        s.remove_prefix(i < 3 ? comma + 1 : comma);
    }
    return rect;
}

} // namespace

int RunText(const Args& args)
{
    std::string file;
    std::optional<std::array<int, 4>> rect;
    COLORREF text = 0x00FFFFFF, back = 0x00000000;
    int tolerance = 25;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--json") {
            json = true;
            continue;
        }
        const bool takesValue = arg == "--rect" || arg == "--text" || arg == "--back" || arg == "--tolerance";
        if (takesValue && i + 1 == args.size()) return Fail(arg + " needs a value");
        if (arg == "--rect") {
            if (!(rect = ParseRect(args[++i]))) return Fail("--rect wants L,T,R,B (four integers)");
        } else if (arg == "--text" || arg == "--back") {
            const auto color = ParseColor(args[++i]);
            if (!color) return Fail(arg + " wants a colour as RRGGBB");
            (arg == "--text" ? text : back) = *color;
        } else if (arg == "--tolerance") {
            const auto value = ParseInt(args[++i]);
            if (!value || *value < 0 || *value > 255)
                return Fail("--tolerance wants an integer from 0 to 255");
            tolerance = *value;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return Fail("unknown option '" + arg + "' (try --help)");
        } else if (!file.empty()) {
            return Fail("only one picture file is read");
        } else {
            file = arg;
        }
    }
    if (file.empty()) return Fail("no picture file given (try --help)");
    if (!rect) return Fail("--rect L,T,R,B is required");

    CExtBitmap picture;
    if (!picture.LoadFromFile(file)) return Fail("cannot read the picture '" + file + "'", 1);
    WindowCapture capture;
    capture.Set(ToPixelImage(picture));
    TextRecog recog;
    recog.SetSource(capture, kBuiltInGlyphSet);
    const auto [left, top, right, bottom] = *rect;
    const std::string read = recog.ReadText(left, top, right, bottom, text, back, tolerance, 1, true);
    const std::int32_t number = TextRecog::ToNumber(read);
    if (json)
        std::printf("%s\n", nlohmann::json{{"text", read}, {"number", number}}.dump().c_str());
    else
        std::printf("text: %s\nnumber: %d\n", read.c_str(), number);
    return 0;
}
