// The move search on a full board that has no four-attribute triple, so all 455 triples are
// tried at need 4 before the search settles for three.
#include "engine/MoveSearch.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void BM_PlanMovesNoFourAttributeTriple(benchmark::State& state)
{
    std::recursive_mutex lock;
    BoardSnapshot snapshot(lock);
    snapshot.m_bReady = true;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> value(1, 3);
    for (;;) { // a random full board that has no four-attribute triple
        for (Card& card : snapshot.m_grid) {
            card.m_nShape = value(rng);
            card.m_nColor = value(rng);
            card.m_nEyes = value(rng);
            card.m_nStalks = value(rng);
        }
        CardSet held;
        std::vector<int> indices;
        if (!FindTriple(held, indices, snapshot.m_grid, 4)) break;
    }
    for (auto _ : state) {
        PlanMoves(snapshot);
        benchmark::DoNotOptimize(snapshot.m_moves.data());
    }
}
BENCHMARK(BM_PlanMovesNoFourAttributeTriple);

} // namespace
