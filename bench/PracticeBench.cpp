// The practice game: what the server spends on a frame, and in a real browser (needs a display
// with a window manager, and the browser) the time from a press to the new frame on the screen,
// with the memory the server and the browser use.
#include "platform/x11/X11Desktop.h"
#include "sim/game/HitBoxes.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"
#include "sim/serve/FramePng.h"
#include "tests/e2e/PageOnScreen.h"
#include "tests/e2e/PracticeBrowser.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The server's work for every new picture: the page drawn, then encoded.
void BM_FrameRender(benchmark::State& state)
{
    const sim::Scene scene = sim::RandomScene(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(sim::RenderWindow(scene).m_pBits);
}
BENCHMARK(BM_FrameRender)->Unit(benchmark::kMillisecond);

void BM_FrameRenderAndEncode(benchmark::State& state)
{
    const sim::Scene scene = sim::RandomScene(7);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = sim::EncodePng(sim::RenderWindow(scene));
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_KB"] = double(bytes) / 1024;
}
BENCHMARK(BM_FrameRenderAndEncode)->Unit(benchmark::kMillisecond);

// Resident and proportional set sizes in kB from /proc/PID/smaps_rollup.
std::pair<long, long> Memory(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    long rss = 0, pss = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        long kb = 0;
        fields >> key >> kb;
        if (key == "Rss:") rss = kb;
        if (key == "Pss:") pss = kb;
    }
    return {rss, pss};
}

// Sums over every process of a process group.
std::pair<long, long> GroupMemory(pid_t group)
{
    std::pair<long, long> total{0, 0};
    DIR* proc = opendir("/proc");
    if (!proc) return total;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid pgrp ...: the comm may hold spaces, so read after its ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char st = 0;
        pid_t ppid = 0, pgrp = 0;
        rest >> st >> ppid >> pgrp;
        if (pgrp != group) continue;
        const auto [rss, pss] = Memory(pid);
        total.first += rss;
        total.second += pss;
    }
    closedir(proc);
    return total;
}

// A press on a piece through XTest, timed until the screen shows its grid place changed.
void BM_PressToScreen(benchmark::State& state, const char* browserName)
{
    std::string error;
    auto desktop = X11Desktop::Open(nullptr, error);
    if (!desktop) return state.SkipWithError(("no X display: " + error).c_str());
    PracticeBrowser browser;
    // No game end and no busy wait worth the name: every press picks a piece.
    error = browser.Start(browserName, {"--seed", "11", "--triples-per-game", "0"});
    if (!error.empty()) return state.SkipWithError(error.c_str());
    const sim::PageLayout layout;
    WindowInfo info;
    desktop->GetWindowInfo(browser.Window(), info);
    PageMatch page;
    for (int tries = 0; tries < 100 && !(page.found && page.differing == 0); ++tries) {
        const auto shown = browser.WaitDrawn(5s);
        sim::Scene scene;
        if (!shown || !sim::SceneFromJson((*shown)["scene"], scene, error)) break;
        page = FindPage(CaptureScreen(*desktop), sim::RenderWindow(scene, layout), layout, info.rect);
        if (!page.found) std::this_thread::sleep_for(50ms);
    }
    if (!page.found) return state.SkipWithError("the page is not on the screen");

    std::vector<double> samples;
    for (auto _ : state) {
        // Untimed: wait for a dealt board with a free slot, and pick a place with a piece.
        int index = -1;
        for (int tries = 0; tries < 500 && index < 0; ++tries) {
            const nlohmann::json game = browser.Get("/state");
            const auto& scene = game["scene"];
            const bool freeSlot = scene.is_object() && scene["held"][2].is_null() &&
                                  !scene["busy"].get<bool>() && scene["screen"]["kind"] == "playing" &&
                                  game["drawn"] == game["version"];
            for (int i = 0; freeSlot && i < sim::kSceneGridPlaces && index < 0; ++i)
                if (!scene["grid"][i].is_null()) index = i;
            if (index < 0) std::this_thread::sleep_for(10ms);
        }
        if (index < 0) return state.SkipWithError("the game offered no piece to pick");
        std::this_thread::sleep_for(100ms); // let the last frame settle on the screen
        const sim::paint::Rect box = sim::GridPlaceBox(index);
        const int left = page.origin.x + layout.originX + sim::kGameToCaptureX + box.left;
        const int top = page.origin.y + layout.originY + sim::kGameToCaptureY + box.top;
        const Rect area{left, top, left + box.width, top + box.height};
        std::vector<std::uint8_t> before(std::size_t(area.Width()) * area.Height() * 4), now(before.size());
        desktop->Capture(area, before.data(), area.Width() * 4);
        const sim::GamePoint click = sim::PieceClickPoint(index);

        const auto start = std::chrono::steady_clock::now();
        desktop->MoveCursor(
            {page.origin.x + layout.originX + click.x, page.origin.y + layout.originY + click.y});
        desktop->ButtonDown(MouseButton::Left);
        desktop->ButtonUp(MouseButton::Left);
        bool changed = false;
        while (!changed && std::chrono::steady_clock::now() - start < 5s) {
            desktop->Capture(area, now.data(), area.Width() * 4);
            changed = now != before;
            if (!changed) std::this_thread::sleep_for(500us);
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!changed) return state.SkipWithError("the press never showed on the screen");
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        samples.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    const auto server = Memory(browser.ServerPid());
    const auto browserMemory = GroupMemory(browser.BrowserPid());
    state.counters["server_rss_MB"] = double(server.first) / 1024;
    state.counters["browser_rss_MB"] = double(browserMemory.first) / 1024;
    state.counters["browser_pss_MB"] = double(browserMemory.second) / 1024;
}
BENCHMARK_CAPTURE(BM_PressToScreen, chromium, "chromium")
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PressToScreen, firefox, "firefox")
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace
