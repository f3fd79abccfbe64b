// quorrel-cli text on picture files: what it prints and how it refuses bad input.
#include "engine/CExtBitmap.h"
#include "textrecog/GlyphDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the quorrel-cli "text" command through popen on pictures that the suite writes into a
// per-process temporary directory, and checks its exit code, standard output and standard error.
// SetUpTestSuite draws digits from the built-in glyph templates into a PNG and writes a file that
// is not a picture; TearDownTestSuite removes the directory. Run collects standard output from the
// pipe and standard error from a file in that directory, which every call rewrites, so runs must
// not overlap.
struct Outcome
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::filesystem::path& path)
{
    // If the file cannot be opened, the stream fails and the range is empty, so the result is an
    // empty string.
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TextCommand : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps separate test processes out of each other's files.
        s_dir = std::filesystem::temp_directory_path() / ("quorrel-text-" + std::to_string(::getpid()));
        std::filesystem::create_directories(s_dir);
        // "2096" in white at (20, 10), and "41" in yellow (RRGGBB FFFF00) at (70, 10), on dark grey.
        CExtBitmap picture;
        picture.Create(120, 40, 0x00202020);
        // Each digit's '#' cells are set with the template's top row at y 10, and x then moves on
        // by the template width plus one blank column.
        const auto write = [&](const char* digits, int x, COLORREF color) {
            for (const char* d = digits; *d; ++d) {
                const auto rows = GlyphRows(GlyphTemplateFor(*d, 0));
                for (std::size_t r = 0; r < rows.size(); ++r)
                    for (std::size_t c = 0; c < rows[r].size(); ++c)
                        if (rows[r][c] == '#') picture.SetPixel(x + int(c), 10 + int(r), color);
                x += int(rows[0].size()) + 1;
            }
        };
        write("2096", 20, 0x00FFFFFF);
        write("41", 70, 0x0000FFFF);
        ASSERT_TRUE(picture.SavePng((s_dir / "number.png").string()));
        // The name says PNG but the contents are plain text, so the refusal test reaches the
        // loader's failure and not a missing file.
        std::ofstream(s_dir / "broken.png") << "not a picture";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }

    static Outcome Run(const std::string& args)
    {
        const auto err = s_dir / "stderr.txt";
        // popen pipes only standard output, so standard error is redirected into a file and read
        // back after the command ends.
        const std::string command = std::string(QUORREL_CLI) + " text " + args + " 2>" + err.string();
        Outcome outcome;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            outcome.out += buffer;
        const int status = ::pclose(pipe);
        // A run ended by a signal gives -1, so the refusal test's nonzero check still holds.
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.err = Slurp(err);
        return outcome;
    }

    static std::string Picture(const char* name) { return (s_dir / name).string(); }
    static inline std::filesystem::path s_dir;
};

TEST_F(TextCommand, PrintsTheTextAndItsNumber)
{
    const std::string file = Picture("number.png");
    const struct
    {
        std::string args;
        std::string out;
    } cases[] = {
        {file + " --rect 15,5,60,30", "text: 2096\nnumber: 2096\n"},
        {"--rect 15,5,60,30 " + file + " --json", "{\"number\":2096,\"text\":\"2096\"}\n"},
        {file + " --rect 60,5,110,30 --text FFFF00 --back 202020 --tolerance 0", "text: 41\nnumber: 41\n"},
        {file + " --rect 60,5,110,30", "text: \nnumber: 0\n"},    // yellow is not near white
        {file + " --rect 21,5,60,30", "text: 096\nnumber: 96\n"}, // text in the first column is skipped
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.exitCode, 0) << c.args;
        EXPECT_EQ(o.out, c.out) << c.args;
        EXPECT_EQ(o.err, "") << c.args;
    }
    const Outcome help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--rect L,T,R,B"), std::string::npos);
}

TEST_F(TextCommand, RefusesBadInputWithOneLine)
{
    const std::string file = Picture("number.png");
    // Covers no arguments, a missing or malformed rectangle, bad hex colours, tolerances outside 0
    // to 255, an unknown option, two files, and missing or non-picture files. Each must exit
    // nonzero, print nothing and write exactly one line of error.
    const std::string cases[] = {
        "",
        file,
        file + " --rect 1,2,3",
        file + " --rect 1,2,3,4,5",
        file + " --rect 1,2,x,4",
        file + " --rect",
        file + " --rect 0,0,9,9 --text FFF",
        file + " --rect 0,0,9,9 --back GG0000",
        file + " --rect 0,0,9,9 --tolerance 256",
        file + " --rect 0,0,9,9 --tolerance -1",
        file + " --rect 0,0,9,9 --frobnicate",
        file + " " + file + " --rect 0,0,9,9",
        Picture("missing.png") + " --rect 0,0,9,9",
        Picture("broken.png") + " --rect 0,0,9,9",
    };
    for (const auto& args : cases) {
        const Outcome o = Run(args);
        EXPECT_NE(o.exitCode, 0) << args;
        EXPECT_EQ(o.out, "") << args;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << args << ": " << o.err;
    }
}

} // namespace
