// The colour-ramp tools' drawing in process: fillramp's fill and ramp over a full-screen
// region, somba's diffused ramp over the whole screen, and one rubber-band redraw.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/planescreen/memory_machine.h"
#include "ramps/fillramp/direction.h"
#include "ramps/fillramp/projection_ramp.h"
#include "ramps/fillramp/seed_fill.h"
#include "ramps/somba/diffused_ramp.h"

namespace {

struct Screen : vanto::MemoryMachine {
  void Clear() {
    for (auto& plane : state->pages[0])
      plane.fill(0);
  }
};

// The whole screen is one region; the ramp runs at 334 degrees from 0 to 15.
void BM_FillrampFullScreen(benchmark::State& state) {
  Screen s;
  const fillramp::SineTable sine = fillramp::BuildSineTable();
  const fillramp::Projection projection(sine, 334);
  const auto mask = std::make_unique<fillramp::RegionMask>();
  for (auto _ : state) {
    state.PauseTiming();
    s.Clear();
    state.ResumeTiming();
    mask->Clear();
    const std::int32_t seedP = projection.At(320, 200);
    fillramp::RegionExtents extents{320, 320, 200, 200, seedP, seedP};
    fillramp::SeedFill fill(s.screen, s.board, *mask, projection);
    if (fill.Fill(320, 200, extents) != fillramp::FillResult::Filled)
      state.SkipWithError("overflow");
    fillramp::DrawProjectionRamp(s.screen, *mask, extents, projection, 0, 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillrampFullScreen)->Unit(benchmark::kMillisecond);

void BM_SombaFullScreen(benchmark::State& state) {
  Screen s;
  vanto::Palette16 grey;
  for (std::uint8_t i = 0; i < 16; ++i)
    grey[i] = {i, i, i};
  const auto ramp = std::make_unique<somba::DiffusedRamp>(grey, s.screen);
  for (auto _ : state) {
    ramp->DrawRamp(0, 0, 639, 399, 0, 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SombaFullScreen)->Unit(benchmark::kMillisecond);

// One step of a rubber band: the drawn figure erased and the new one drawn.
template <typename Draw>
void RubberBandStep(benchmark::State& state, Draw draw) {
  Screen s;
  for (auto _ : state) {
    draw(s.screen);
    draw(s.screen);
    benchmark::ClobberMemory();
  }
}

void BM_RubberBandRectangleA(benchmark::State& state) {
  RubberBandStep(state, [](vanto::PlaneScreen& screen) { screen.XorRectA(0, 0, 639, 399); });
}
BENCHMARK(BM_RubberBandRectangleA)->Unit(benchmark::kMicrosecond);

void BM_RubberBandRectangleB(benchmark::State& state) {
  RubberBandStep(state, [](vanto::PlaneScreen& screen) { screen.XorRectB(0, 0, 639, 399); });
}
BENCHMARK(BM_RubberBandRectangleB)->Unit(benchmark::kMicrosecond);

void BM_RubberBandDiagonal(benchmark::State& state) {
  RubberBandStep(state, [](vanto::PlaneScreen& screen) { screen.XorLine(0, 0, 639, 399); });
}
BENCHMARK(BM_RubberBandDiagonal)->Unit(benchmark::kMicrosecond);

}  // namespace
