/*
 * Shared argument handling for quorrel-cli commands: CLI11 parsing that reports help and errors
 * the same way in every command, and parsing plus validation of "L,T,R,B" rectangle text.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

int ParseArguments(CLI::App& app, const Args& args)
{
    try {
        // CLI11 takes a vector of arguments last first.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        // CLI11 messages can run over several lines; turning the newlines into spaces keeps each
        // error to one stderr line.
        std::string what = e.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        std::fprintf(stderr, "%s: %s (see --help)\n", app.get_name().c_str(), what.c_str());
        return 2;
    }
    return -1;
}

bool ParseRect(const std::string& text, Rect& rect)
{
    int values[4] = {};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        // from_chars accepts a leading minus but no plus sign and no spaces, so "-5,0,100,80"
        // parses while " 1,2,3,4" does not.
        const auto [next, ec] = std::from_chars(p, end, values[i]);
        if (ec != std::errc()) return false;
        p = next;
        if (i < 3) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    // Rejects anything after the fourth number, for example "1,2,3,4,".
    if (p != end) return false;
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

CLI::Validator RectText()
{
    return CLI::Validator(
        [](std::string& text) {
            Rect rect;
            // CLI11 treats an empty string as valid and any other string as the error message.
            return ParseRect(text, rect) ? std::string() : "wants L,T,R,B: four whole numbers";
        },
        "");
}
