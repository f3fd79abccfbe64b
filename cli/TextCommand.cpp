// quorrel-cli text: the glyph recogniser on a rectangle of a picture file.
#include "cli/CommandLine.h"
#include "engine/CExtBitmap.h"
#include "textrecog/TextRecog.h"
#include "textrecog/WindowCapture.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// Prints the reason on stderr after the command's name and returns exit code 2, unless the caller
// passes another code, as it does for an unreadable picture.
int Fail(const std::string& reason, int code = 2)
{
    std::fprintf(stderr, "quorrel-cli text: %s\n", reason.c_str());
    return code;
}

// "RRGGBB" as 0x00BBGGRR.
std::optional<COLORREF> ParseColor(std::string_view s)
{
    unsigned rgb = 0;
    // Exactly six characters, and from_chars must consume all of them, so a sign, a 0x prefix or
    // any other non-hex character is refused.
    if (s.size() != 6) return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), rgb, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    // Red and blue swap places: "FF8000" parses as 0xFF8000 and comes out as 0x000080FF.
    return COLORREF((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

} // namespace

int RunText(const Args& args)
{
    CLI::App app{
        "Reads the digits written in the rectangle (edges inclusive, picture pixels) of a picture and\n"
        "prints the text read ('.' for a glyph not recognised) and the number it makes.",
        "quorrel-cli text"};
    std::string file, rectText, textColour = "FFFFFF", backColour = "000000";
    int tolerance = 25;
    bool json = false;
    const auto colour = CLI::Validator(
        [](std::string& value) { return ParseColor(value) ? std::string() : "wants a colour as RRGGBB"; },
        "");
    app.add_option("FILE", file, "the picture")->required();
    app.add_option("--rect", rectText, "the rectangle to read")
        ->required()
        ->check(RectText())
        ->type_name("L,T,R,B");
    app.add_option("--text", textColour, "the colour of the text")
        ->check(colour)
        ->type_name("RRGGBB")
        ->capture_default_str();
    app.add_option("--back", backColour, "the colour behind it")
        ->check(colour)
        ->type_name("RRGGBB")
        ->capture_default_str();
    app.add_option("--tolerance", tolerance, "per channel")->check(CLI::Range(0, 255))->capture_default_str();
    app.add_flag("--json", json, "print one JSON object");
    // A non-negative result ends the command with that code before anything is read.
    if (const int exit = ParseArguments(app, args); exit >= 0) return exit;
    Rect rect;
    ParseRect(rectText, rect);
    // Both colour strings either passed the validator or kept their defaults, which parse, so each
    // optional holds a value; the rectangle text has likewise passed RectText.
    const COLORREF text = *ParseColor(textColour), back = *ParseColor(backColour);

    CExtBitmap picture;
    // Exit code 1, not 2: the arguments were accepted, but the file could not be loaded.
    if (!picture.LoadFromFile(file)) return Fail("cannot read the picture '" + file + "'", 1);
    WindowCapture capture;
    capture.Set(ToPixelImage(picture));
    TextRecog recog;
    recog.SetSource(capture, kBuiltInGlyphSet);
    // The rectangle's four edges go in as given, inclusive, as the help text says.
    const std::string read =
        recog.ReadText(rect.left, rect.top, rect.right, rect.bottom, text, back, tolerance, 1, true);
    const std::int32_t number = TextRecog::ToNumber(read);
    // Both forms print the text that was read and the number ToNumber makes of it.
    if (json)
        std::printf("%s\n", nlohmann::json{{"text", read}, {"number", number}}.dump().c_str());
    else
        std::printf("text: %s\nnumber: %d\n", read.c_str(), number);
    return 0;
}
