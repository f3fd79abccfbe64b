// A whole read of the playing board: ReadPieces on boards drawn by the reference game.
#include "engine/PieceRecognizer.h"
#include "sim/render/RandomScene.h"
#include "sim/render/Render.h"

#include <benchmark/benchmark.h>

#include <mutex>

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

} // namespace
