// quorrel-cli windows: the top-level windows as the game-window search sees them.
#include "cli/CommandLine.h"
#include "launch/MakeDesktop.h"
#include "platform/WindowClasses.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string_view>

int RunWindows(const Args& args)
{
    CLI::App app{
        "Lists the top-level windows in stacking order, topmost first: id, outer rectangle (left, top,\n"
        "right, bottom; frame included), visible and minimised flags, whether the window is a\n"
        "candidate for the game window, class and title.",
        "quorrel-cli windows"};
    bool json = false;
    app.add_flag("--json", json, "print the windows as a JSON array");
    // A non-negative result from ParseArguments ends the command with that code.
    if (const int exit = ParseArguments(app, args); exit >= 0) return exit;
    std::string error;
    // When no desktop is made, the text left in `error` is printed and the command exits with 1.
    auto desktop = MakeDesktop(error);
    if (!desktop) {
        std::fprintf(stderr, "quorrel-cli windows: %s\n", error.c_str());
        return 1;
    }
    // Both outputs print the windows in the order ListWindows returns them.
    const auto windows = desktop->ListWindows();
    if (json) {
        auto list = nlohmann::ordered_json::array(); // keys in the documented order
        // Each object holds the same facts as a text line, with the rectangle as an array of four
        // numbers.
        for (const WindowInfo& w : windows)
            list.push_back({{"id", w.id},
                            {"title", w.title},
                            {"class", w.className},
                            {"rect", {w.rect.left, w.rect.top, w.rect.right, w.rect.bottom}},
                            {"visible", w.visible},
                            {"minimised", w.minimised},
                            {"candidate", IsGameWindowCandidate(w)}});
        // Titles are whatever programs set: bytes that are not UTF-8 become U+FFFD.
        std::printf("%s\n",
                    list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    // One line per window: the id in at least eight hex digits, '*' for a game-window candidate,
    // the outer rectangle, " hidden" and " minimised" only when they apply, then the class and the
    // quoted title.
    for (const WindowInfo& w : windows)
        std::printf("0x%08llx %c [%d, %d, %d, %d]%s%s %s \"%s\"\n", static_cast<unsigned long long>(w.id),
                    IsGameWindowCandidate(w) ? '*' : ' ', w.rect.left, w.rect.top, w.rect.right,
                    w.rect.bottom, w.visible ? "" : " hidden", w.minimised ? " minimised" : "",
                    w.className.c_str(), w.title.c_str());
    return 0;
}
