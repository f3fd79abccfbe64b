// Settings and news file costs: loading the fourteen options from a typical file (fourteen
// separate reads of it, as every read opens the file), a lookup at the end of a 1 MB
// hand-edited file, and parsing plus composing a 1 MB news file.
#include "appcore/CConfig.h"
#include "appcore/IniText.h"
#include "appcore/ProgramOptions.h"
#include "appcore/TickerFile.h"
#include "appcore/TickerText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::string BigIni()
{
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "[Room" + std::to_string(i) + "]\r\nAddress=https://example.org/?room=" + std::to_string(i) +
                "\r\n; note\r\n\r\n";
    return text + "[OPTIONS]\r\nPlaySpeed=1000\r\n";
}

void BM_OptionsLoad(benchmark::State& state)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quorrel-bench-" + std::to_string(::getpid()) + ".ini"))
            .string();
    {
        const CConfig config(path);
        ProgramOptions().Save(config);
        config.WriteString("ZentavaRooms", "Lobby", "https://example.org/lobby");
    }
    const CConfig config(path);
    ProgramOptions options;
    for (auto _ : state) {
        options.Load(config);
        benchmark::DoNotOptimize(options);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OptionsLoad);

void BM_FindValueIn1MB(benchmark::State& state)
{
    const IniText ini(BigIni());
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.FindValue("options", "playspeed"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ini.Text().size()));
}
BENCHMARK(BM_FindValueIn1MB);

void BM_ParseAndCompose1MBNews(benchmark::State& state)
{
    std::string text;
    while (text.size() < (1u << 20))
        text += "12/24/2019 8:00 AM\r\n12/26/2019 11:59 PM\r\n60\r\nALL\r\nA message of the day, not too "
                "long\r\n";
    const std::vector<std::string> tags{"ALL", "GLIMMERHOB", "CARD", "ZENTAVA"};
    for (auto _ : state) {
        const std::vector<TickerItem> items = ParseTickerFile(text);
        benchmark::DoNotOptimize(ComposeTickerText(items, tags, 0, std::time_t(1577268000)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndCompose1MBNews)->Unit(benchmark::kMillisecond);

} // namespace
