// glimmerhob-cut: cuts the engine's artwork from the reference game and writes it as PNG files
// named by the bitmap table, or with --check tells whether the files on disk still match.
#include "sim/cut/Cutter.h"

#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: glimmerhob-cut --table resources/BitmapTable.inc --out resources/bitmaps [--check]\n"
    "Cuts every template, screen picture, digit and icon from the reference game and writes\n"
    "each to the file the table names for its id. With --check nothing is written: the exit\n"
    "status is 1 when a file is missing or differs from what the cutter makes.\n";

int Fail(const std::string& reason)
{
    std::cerr << "glimmerhob-cut: " << reason << "\n";
    return 2;
}

// Maps each id to its file name from lines starting with QUORREL_BITMAP(number, name, "file");
// other lines are skipped, and a later line with the same id wins. False only when the file cannot
// be opened, so an empty table reads as true.
bool ReadTable(const std::string& path, std::map<int, std::string>& files)
{
    std::ifstream in(path);
    if (!in) return false;
    static const std::regex kEntry(R"(^QUORREL_BITMAP\(\s*(\d+)\s*,\s*\w+\s*,\s*\"([^\"]+)\"\s*\))");
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_search(line, match, kEntry)) files[std::stoi(match[1])] = match[2];
    return true;
}

// Equal only with the same size and every pixel equal as GetPixel reads it.
bool SamePixels(const CExtBitmap& a, const CExtBitmap& b)
{
    if (a.GetSize() != b.GetSize()) return false;
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < a.m_nWidth; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string tablePath, outDir;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // --check only sets a flag; --table or --out given as the last argument fails the value
        // test and ends in the error below.
        if (arg == "--check") {
            check = true;
        } else if ((arg == "--table" || arg == "--out") && i + 1 < argc) {
            (arg == "--table" ? tablePath : outDir) = argv[++i];
        } else {
            return Fail("unknown or incomplete argument " + arg + " (see --help)");
        }
    }
    if (tablePath.empty() || outDir.empty()) return Fail("--table and --out are required");
    std::map<int, std::string> files;
    if (!ReadTable(tablePath, files)) return Fail("cannot read " + tablePath);

    std::map<int, CExtBitmap> pictures;
    bool duplicate = false;
    // Collects pictures by id. A second cut of an id replaces the first and sets duplicate, which
    // is checked after both cutters have run and before anything is written.
    const sim::CutSink sink = [&](int id, const CExtBitmap& picture) {
        duplicate = duplicate || pictures.count(id) > 0;
        pictures[id] = picture;
    };
    sim::CutBoardArt(sink);
    sim::CutScreenArt(sink);
    if (duplicate) return Fail("a bitmap id was cut twice");

    int differing = 0, written = 0;
    // Ids come in ascending order. The first cut id missing from the table ends the run with
    // status 2, in --check mode too, after earlier files may already have been written. Table
    // entries that are never cut are not looked at.
    for (const auto& [id, picture] : pictures) {
        const auto it = files.find(id);
        if (it == files.end())
            return Fail("bitmap " + std::to_string(id) + " is cut but not listed in " + tablePath);
        const std::string path = outDir + "/" + it->second;
        CExtBitmap onDisk;
        // A file that loads and matches is left alone in both modes; a missing or unreadable file
        // counts as differing or is written anew.
        if (onDisk.LoadFromFile(path) && SamePixels(onDisk, picture)) continue;
        if (check) {
            std::cout << "differs: " << id << " " << path << "\n";
            ++differing;
        } else if (!picture.SavePng(path)) {
            return Fail("cannot write " + path);
        } else {
            ++written;
        }
    }
    if (check) {
        std::cout << pictures.size() << " pictures cut, " << differing << " differ from " << outDir << "\n";
        // Status 1 marks differing files, apart from the errors, which give 2.
        return differing == 0 ? 0 : 1;
    }
    std::cout << pictures.size() << " pictures cut, " << written << " written to " << outDir << "\n";
    return 0;
}
