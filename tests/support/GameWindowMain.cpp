// glimmerhob-xwindow: the reference game in a real X window titled like a browser, for the
// play tests on a real display. SIGTERM or SIGINT write the game's totals as JSON and end it;
// SIGUSR1 writes them and goes on.
#include "tests/support/GameWindow.h"

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// "WxH+X+Y" with whole numbers; the page must hold the game with its frame.
bool ParseGeometry(const std::string& text, const GameWindowOptions& options, Rect& rect, std::string& error)
{
    int width = 0, height = 0, x = 0, y = 0, used = 0;
    if (std::sscanf(text.c_str(), "%dx%d%d%d%n", &width, &height, &x, &y, &used) != 4 ||
        used != int(text.size()) || text.find_first_of("+-", text.find('x')) == std::string::npos ||
        text.find(' ') != std::string::npos) {
        error = "--geometry must be WxH+X+Y, not \"" + text + "\"";
        return false;
    }
    const int minWidth = options.originX + 20 + 514 + 12, minHeight = options.originY + 50 + 420 + 12;
    if (width < minWidth || height < minHeight || width > 8192 || height > 8192) {
        error = "--geometry needs a page from " + std::to_string(minWidth) + "x" + std::to_string(minHeight) +
                " to 8192x8192 to hold the game";
        return false;
    }
    rect = {x, y, x + width, y + height};
    return true;
}

// One line of JSON to stdout, or the file replaced whole (written beside it, then renamed), so
// a reader never sees half of it.
bool WriteTotals(const sim::GameTotals& totals, const std::string& file)
{
    const std::string json = TotalsJson(totals) + "\n";
    if (file.empty()) {
        std::cout << json << std::flush;
        return true;
    }
    const std::string temporary = file + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::cerr << "glimmerhob-xwindow: cannot write \"" << file << "\"\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    GameWindowOptions options;
    std::string geometry = "1024x768+60+80", totalsFile;
    CLI::App app(
        "Shows Glimmerhob, the reference game, in an X window titled and classed like a browser\n"
        "(class Chromium); the window's client area is the game page. SIGTERM or SIGINT write\n"
        "{\"games\":n,\"tokens\":n,\"best\":n,\"stray_clicks\":[[x,y],...]} to stdout or --totals FILE\n"
        "and end it; SIGUSR1 writes them and goes on.",
        "glimmerhob-xwindow");
    app.add_option("--seed", options.rules.seed, "the game's random seed (default 1)");
    app.add_option("--triples-per-game", options.rules.triplesPerGame,
                   "scored triples that end a game, 0 for no end (default 8)")
        ->check(CLI::Range(0, 10000));
    app.add_option("--interrupts", options.rules.interruptPercent,
                   "chance in percent of a message or dialog after a triple (default 0)")
        ->check(CLI::Range(0, 100));
    app.add_option("--geometry", geometry,
                   "the page's size and place on the screen, WxH+X+Y (default 1024x768+60+80)");
    app.add_option("--totals", totalsFile, "write the totals to this file instead of stdout");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "glimmerhob-xwindow: " << e.what() << " (see --help)\n";
        return 2;
    }
    std::string error;
    if (!ParseGeometry(geometry, options, options.clientRect, error)) {
        std::cerr << "glimmerhob-xwindow: " << error << "\n";
        return 2;
    }

    // The signals are taken by sigwait below; the window's thread, started later, blocks them too.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        GameWindow window(options);
        std::cerr << "glimmerhob-xwindow: window 0x" << std::hex << window.Id() << std::dec
                  << " shows the game" << std::endl;
        for (;;) {
            int signal = 0;
            sigwait(&signals, &signal);
            window.Settle();
            if (!WriteTotals(window.Totals(), totalsFile)) return 1;
            if (signal != SIGUSR1) return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "glimmerhob-xwindow: " << e.what() << "\n";
        return 1;
    }
}
