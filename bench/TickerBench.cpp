// The news line's cost on the window's thread: one 150 ms step of the strip (move the text on,
// then paint) for messages of 100, 10,000 and 65,000 characters (the news file's cap is 64 KiB),
// and the once-a-second SetText of the same composed line. Runs on the X display when there is
// one, else on Qt's offscreen platform.
#include "app/QtEnvironment.h"
#include "app/TickerStrip.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_ticker";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QApplication> app = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        PrepareQtEnvironment();
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Words of news, repeated to `length` characters.
std::string Message(std::size_t length)
{
    static const std::string words =
        "Double tokens all weekend in every Glimmerhob room ... New rooms open on Friday ... ";
    std::string text;
    while (text.size() < length)
        text += words;
    text.resize(length);
    return text;
}

struct Strip
{
    Strip() : strip(&parent, TickerStrip::Place(QSize(227, 328)), Qt::white, QColor(255, 0, 0))
    {
        parent.resize(227, 328);
    }
    QWidget parent;
    TickerStrip strip;
};

// One step as the 150 ms timer runs it: the text moves on and the strip paints.
void BM_TickerStep(benchmark::State& state)
{
    App();
    Strip s;
    s.strip.SetText(Message(std::size_t(state.range(0))));
    QImage target(s.strip.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        s.strip.Step();
        s.strip.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_TickerStep)->Arg(100)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// The once-a-second tick: the composed line handed over again (usually the same text), then a
// step and a paint.
void BM_TickerSecond(benchmark::State& state)
{
    App();
    Strip s;
    const std::string text = Message(std::size_t(state.range(0)));
    QImage target(s.strip.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        s.strip.SetText(text);
        s.strip.Step();
        s.strip.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_TickerSecond)->Arg(100)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

} // namespace
