// quorrel-cli windows: the top-level windows as the game-window search sees them.
#include "cli/Commands.h"
#include "launch/MakeDesktop.h"
#include "platform/WindowClasses.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: quorrel-cli windows [--json]\n"
    "Lists the top-level windows in stacking order, topmost first: id, outer rectangle (left, top,\n"
    "right, bottom; frame included), visible and minimised flags, whether the window is a candidate\n"
    "for the game window, class and title. --json prints them as a JSON array.\n";

} // namespace

int RunWindows(const Args& args)
{
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg != "--json") {
            std::fprintf(stderr, "quorrel-cli windows: unexpected argument '%s' (try --help)\n", arg.c_str());
            return 2;
        }
        json = true;
    }
    std::string error;
    auto desktop = MakeDesktop(error);
    if (!desktop) {
        std::fprintf(stderr, "quorrel-cli windows: %s\n", error.c_str());
        return 1;
    }
    const auto windows = desktop->ListWindows();
    if (json) {
        auto list = nlohmann::ordered_json::array(); // keys in the documented order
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
    for (const WindowInfo& w : windows)
        std::printf("0x%08llx %c [%d, %d, %d, %d]%s%s %s \"%s\"\n", static_cast<unsigned long long>(w.id),
                    IsGameWindowCandidate(w) ? '*' : ' ', w.rect.left, w.rect.top, w.rect.right,
                    w.rect.bottom, w.visible ? "" : " hidden", w.minimised ? " minimised" : "",
                    w.className.c_str(), w.title.c_str());
    return 0;
}
