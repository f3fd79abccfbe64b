// quorrel-art: draws Quorrel's own artwork (the skin, the button faces, the icon) and writes it
// as PNG files named by the bitmap table, or with --check tells whether the files on disk
// are still what the code draws.
#include "art/QuorrelArt.h"
#include "engine/StbImage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// Printed to standard output by --help or -h, which then exits with status 0 before any other
// argument is looked at.
constexpr const char* kUsage =
    "usage: quorrel-art --table resources/BitmapTable.inc --out resources/bitmaps [--check]\n"
    "Draws the main window's skin, the faces of its picture buttons and the program icon and\n"
    "writes each to the file the table names for its id. With --check nothing is written: the\n"
    "exit status is 1 when a file is missing or differs from what the code draws.\n";

// Status 2 keeps usage and input or output errors apart from status 1, which --check uses only for
// pictures that differ.
int Fail(const std::string& reason)
{
    std::cerr << "quorrel-art: " << reason << "\n";
    return 2;
}

// Returns false only when the file cannot be opened; lines that do not match are skipped. A line
// such as QUORREL_BITMAP(101, IDB_X, "skin.png") maps 101 to "skin.png", and a later line with the
// same id replaces the earlier one.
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

// Same size, same number of channels, same bytes.
bool SameAsFile(const std::string& path, const art::ArtImage& picture, int channels)
{
    // A missing or unreadable file yields an empty buffer, the header probe below fails, and the
    // picture counts as differing.
    std::ifstream in(path, std::ios::binary);
    const std::vector<stbi_uc> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const int size = int(file.size());
    int width = 0, height = 0, fileChannels = 0;
    if (!stbi_info_from_memory(file.data(), size, &width, &height, &fileChannels)) return false;
    // Compares the header before decoding, so a file with a different channel count, such as RGBA
    // for an opaque picture, also counts as differing.
    if (width != picture.Width() || height != picture.Height() || fileChannels != channels) return false;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(file.data(), size, &width, &height, &fileChannels, channels), stbi_image_free);
    if (!pixels) return false;
    const std::vector<std::uint8_t> drawn = picture.Bytes(channels);
    // Width, height and channels already match, so the decoded buffer is exactly as long as the
    // drawn bytes.
    return std::equal(drawn.begin(), drawn.end(), pixels.get());
}

} // namespace

int main(int argc, char** argv)
{
    std::string tablePath, outDir;
    bool check = false;
    // --table and --out each consume the next argument; if one is repeated, the last value wins.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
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

    int total = 0, differing = 0, written = 0;
    std::string error;
    std::map<int, bool> seen;
    // MakeArt calls this once per picture, in order, before returning. Once an error is set, every
    // later picture is skipped.
    art::MakeArt([&](int id, const art::ArtImage& picture, int channels) {
        ++total;
        const auto it = files.find(id);
        if (seen[id]) error = "bitmap " + std::to_string(id) + " was drawn twice";
        seen[id] = true;
        if (it == files.end())
            error = "bitmap " + std::to_string(id) + " is drawn but not listed in " + tablePath;
        if (!error.empty()) return;
        const std::string path = outDir + "/" + it->second;
        // Unchanged files are neither counted nor rewritten.
        if (SameAsFile(path, picture, channels)) return;
        if (check) {
            std::cout << "differs: " << id << " " << path << "\n";
            ++differing;
            return;
        }
        const std::vector<std::uint8_t> bytes = picture.Bytes(channels);
        // The row stride is width times channels; stbi_write_png returns 0 on failure.
        if (!stbi_write_png(path.c_str(), picture.Width(), picture.Height(), channels, bytes.data(),
                            picture.Width() * channels))
            error = "cannot write " + path;
        ++written;
    });
    // Any error ends with status 2, even under --check and whatever the count of differing files.
    if (!error.empty()) return Fail(error);
    if (check) {
        std::cout << total << " pictures drawn, " << differing << " differ from " << outDir << "\n";
        return differing == 0 ? 0 : 1;
    }
    std::cout << total << " pictures drawn, " << written << " written to " << outDir << "\n";
    return 0;
}
