// A whole read of the playing board: ReadPieces on boards drawn by the reference game. The
// worst mix and the random boards are read with both scans (arg 0 fast, 1 plain).
#include "engine/PieceRecognizer.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

namespace {

// A full grid of mixed pieces; `held` pieces in the slots from the left.
sim::Scene MixedBoard(int held)
{
    sim::Scene scene;
    for (int i = 0; i < 15; ++i)
        scene.grid[i] = sim::PieceOfKind((i * 37 + 11) % 81);
    for (int slot = 0; slot < held; ++slot)
        scene.held[slot] = sim::PieceOfKind(slot * 29 + 5);
    return scene;
}

// Every piece with two stalks: each stalk read runs all three searches.
sim::Scene TwoStalkBoard()
{
    sim::Scene scene;
    for (int i = 0; i < 15; ++i)
        scene.grid[i] = sim::PieceOfKind((i * 3 % 27) * 3 + 1);
    return scene;
}

// The slowest pieces to read: round bodies with one eye (the eye scan runs to its last row)
// and two stalks (all three stalk searches run), in every colour, in the grid and both slots.
sim::Scene WorstMix()
{
    constexpr int kSlowest[3] = {46, 37, 28}; // yellow, blue, red
    sim::Scene scene;
    for (int i = 0; i < 15; ++i)
        scene.grid[i] = sim::PieceOfKind(kSlowest[i % 3]);
    scene.held[0] = sim::PieceOfKind(kSlowest[0]);
    scene.held[1] = sim::PieceOfKind(kSlowest[1]);
    return scene;
}

const PieceRecognizer& Recognizer(std::int64_t plain)
{
    static const PieceRecognizer fast(PieceRecognizer::Scan::Fast);
    static const PieceRecognizer slow(PieceRecognizer::Scan::Plain);
    return plain ? slow : fast;
}

void ReadBoard(benchmark::State& state, const sim::Scene& scene)
{
    static const PieceRecognizer recognizer;
    const CExtBitmap image = sim::RenderGameArea(scene);
    std::recursive_mutex lock;
    BoardSnapshot snapshot(lock);
    for (auto _ : state) {
        recognizer.ReadPieces(image, snapshot);
        benchmark::DoNotOptimize(snapshot.m_bReady);
    }
}

void BM_ReadPiecesFullBoardEmptySlots(benchmark::State& state)
{
    ReadBoard(state, MixedBoard(0));
}
BENCHMARK(BM_ReadPiecesFullBoardEmptySlots)->Unit(benchmark::kMicrosecond);

void BM_ReadPiecesTwoHeldPieces(benchmark::State& state)
{
    ReadBoard(state, MixedBoard(2));
}
BENCHMARK(BM_ReadPiecesTwoHeldPieces)->Unit(benchmark::kMicrosecond);

void BM_ReadPiecesAllTwoStalks(benchmark::State& state)
{
    ReadBoard(state, TwoStalkBoard());
}
BENCHMARK(BM_ReadPiecesAllTwoStalks)->Unit(benchmark::kMicrosecond);

void BM_ReadPiecesEmptyBoard(benchmark::State& state)
{
    ReadBoard(state, sim::Scene{});
}
BENCHMARK(BM_ReadPiecesEmptyBoard)->Unit(benchmark::kMicrosecond);

void BM_ReadPiecesWorstMix(benchmark::State& state)
{
    const PieceRecognizer& recognizer = Recognizer(state.range(0));
    const CExtBitmap image = sim::RenderGameArea(WorstMix());
    std::recursive_mutex lock;
    BoardSnapshot snapshot(lock);
    for (auto _ : state) {
        recognizer.ReadPieces(image, snapshot);
        benchmark::DoNotOptimize(snapshot.m_bReady);
    }
}
BENCHMARK(BM_ReadPiecesWorstMix)->ArgName("plain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One read per iteration, cycling through 16 random boards: the time is the mean over them.
void BM_ReadPiecesRandomBoards(benchmark::State& state)
{
    const PieceRecognizer& recognizer = Recognizer(state.range(0));
    std::vector<CExtBitmap> images;
    for (std::uint64_t seed = 0; seed < 16; ++seed)
        images.push_back(sim::RenderGameArea(sim::RandomScene(seed)));
    std::recursive_mutex lock;
    BoardSnapshot snapshot(lock);
    std::size_t next = 0;
    for (auto _ : state) {
        recognizer.ReadPieces(images[next], snapshot);
        next = (next + 1) % images.size();
        benchmark::DoNotOptimize(snapshot.m_bReady);
    }
}
BENCHMARK(BM_ReadPiecesRandomBoards)->ArgName("plain")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
