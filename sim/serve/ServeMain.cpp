// glimmerhob-serve: the practice game on the real clock, served to a browser on 127.0.0.1.
#include "sim/serve/PracticeServer.h"

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <thread>

int main(int argc, char** argv)
{
    sim::ServeOptions options;
    CLI::App app(
        "Serves Glimmerhob, the reference game, as a web page on a loopback address. The first line\n"
        "printed is \"listening on URL\"; SIGINT or SIGTERM stop the server.",
        "glimmerhob-serve");
    // Out-of-range ports fail here with exit status 2; Bind checks the range again.
    app.add_option("--port", options.port, "TCP port, 0 for any free one (default 0)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--seed", options.rules.seed, "the game's random seed (default 1)");
    app.add_option("--triples-per-game", options.rules.triplesPerGame,
                   "scored triples that end a game, 0 for no end (default 8)")
        ->check(CLI::Range(0, 10000));
    app.add_option("--host", options.host, "loopback address to listen on (default 127.0.0.1)");
    app.add_flag("--sharp", options.sharp,
                 "a page that draws at the display's device resolution, each game pixel a sharp\n"
                 "block, instead of letting the browser enlarge it smoothed");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "glimmerhob-serve: " << e.what() << " (see --help)\n";
        // Parse errors exit with status 2, a failed Bind with 1, and help with 0.
        return 2;
    }

    // The signals are taken by sigwait below; every thread started from here on blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before the server thread exists, so that thread and those it starts inherit
    // it. SIGINT and SIGTERM then stay pending for sigwait instead of ending the process without
    // Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN); // a browser that goes away mid-response is no reason to die

    sim::PracticeServer server(options);
    std::string error;
    if (!server.Bind(error)) {
        std::cerr << "glimmerhob-serve: " << error << "\n";
        return 1;
    }
    // endl flushes, so a program reading stdout gets the URL while the server runs.
    std::cout << "listening on " << server.Url() << std::endl;

    std::thread serving([&server] { server.Serve(); });
    int signal = 0;
    // Which of the two signals arrived is not used.
    sigwait(&stopSignals, &signal);
    // Stop must come before join, because Serve returns only once Stop has ended the listening
    // loop.
    server.Stop();
    serving.join();
    std::cout << "stopped" << std::endl;
    return 0;
}
