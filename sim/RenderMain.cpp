// glimmerhob-render: draws a scene of the reference game to a PNG or BMP file.
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "sim/render/Scene.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Printed for --help or -h; main then stops with status 0, even when other arguments came before.
constexpr const char* kUsage =
    "usage: glimmerhob-render (--scene FILE.json | --random SEED) --out FILE.png|FILE.bmp\n"
    "                         [--window] [--truth FILE.json]\n"
    "Draws the 514 x 420 game area of a Glimmerhob scene (with --window: the whole page).\n"
    "--truth writes the scene drawn, pieces as {\"shape\", \"color\", \"eyes\", \"stalks\"} or null.\n";

// Every usage or file error ends main through here: the reason goes to standard error, and the
// returned 2 becomes the exit status, against 0 for success.
int Fail(const std::string& reason)
{
    std::cerr << "glimmerhob-render: " << reason << "\n";
    return 2;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Only 1 to 20 decimal digits reach stoull, so a sign, spaces or an empty text are refused first.
// A 20-digit text above 2^64 - 1, such as 99999999999999999999, makes stoull throw and is refused
// here too.
bool ParseSeed(const std::string& text, std::uint64_t& seed)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    try {
        seed = std::stoull(text);
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string scenePath, seedText, outPath, truthPath;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the value is never
        // read as an option; false when the option comes last.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--window") {
            window = true;
        } else if (arg == "--scene" || arg == "--random" || arg == "--out" || arg == "--truth") {
            // Picks the string the value goes into; an option given twice keeps its last value.
            std::string& into = arg == "--scene"    ? scenePath
                                : arg == "--random" ? seedText
                                : arg == "--out"    ? outPath
                                                    : truthPath;
            if (!value(into)) return Fail(arg + " needs a value");
        } else {
            return Fail("unknown argument " + arg + " (see --help)");
        }
    }
    // Both missing or both given fail alike; an empty value such as --scene "" counts as not
    // given.
    if (scenePath.empty() == seedText.empty())
        return Fail("give exactly one of --scene FILE.json and --random SEED");
    if (outPath.empty()) return Fail("--out FILE.png or FILE.bmp is required");
    // Only all-lower or all-upper extensions are accepted: FILE.Png is refused.
    const bool bmp = EndsWith(outPath, ".bmp") || EndsWith(outPath, ".BMP");
    if (!bmp && !EndsWith(outPath, ".png") && !EndsWith(outPath, ".PNG"))
        return Fail("--out must name a .png or .bmp file");

    sim::Scene scene;
    if (!scenePath.empty()) {
        std::ifstream in(scenePath);
        if (!in) return Fail("cannot read " + scenePath);
        // Parsed with exceptions off, so bad JSON comes back as a discarded value instead of
        // throwing.
        const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
        if (json.is_discarded()) return Fail(scenePath + " is not valid JSON");
        std::string error;
        if (!sim::SceneFromJson(json, scene, error)) return Fail(scenePath + ": " + error);
    } else {
        std::uint64_t seed = 0;
        if (!ParseSeed(seedText, seed)) return Fail("--random needs a whole number from 0 to 2^64 - 1");
        scene = sim::RandomScene(seed);
    }

    const CExtBitmap picture = window ? sim::RenderWindow(scene) : sim::RenderGameArea(scene);
    if (!(bmp ? picture.SaveBmp(outPath) : picture.SavePng(outPath))) return Fail("cannot write " + outPath);
    // The truth file is written only after the picture was saved. The stream is checked after the
    // write, which catches a file that could not be opened as well as a failed write.
    if (!truthPath.empty()) {
        std::ofstream out(truthPath);
        out << sim::SceneToJson(scene).dump(2) << "\n";
        if (!out) return Fail("cannot write " + truthPath);
    }
    return 0;
}
