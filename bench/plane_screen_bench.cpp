// Full-width spans, the inner loop of the fill and rubber-band figures, in spans per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/planescreen/memory_machine.h"

namespace {

using Screen = vanto::MemoryMachine;

// Each pass inverts one row from column 0 to 639, then moves down a row and returns to row 0 after
// the last, so the passes spread over the whole page instead of rewriting one cached row.
void BM_XorHLineFullWidth(benchmark::State& state) {
  Screen s;
  std::int16_t y = 0;
  for (auto _ : state) {
    s.screen.XorHLine(0, 639, y);
    y = static_cast<std::int16_t>(y == pc98::kScreenHeight - 1 ? 0 : y + 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XorHLineFullWidth);

void BM_FillSpanFullWidth(benchmark::State& state) {
  Screen s;
  std::int32_t y = 0, colour = 0;
  for (auto _ : state) {
    s.screen.FillSpan(0, 639, y, colour);
    y = y == pc98::kScreenHeight - 1 ? 0 : y + 1;
    // The mask keeps the colour in 0..15: after 15, 16 & 15 gives 0.
    colour = (colour + 1) & 15;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillSpanFullWidth);

}  // namespace
