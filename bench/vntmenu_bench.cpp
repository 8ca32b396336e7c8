// vntmenu as a process: the catalogue of 100 pictures in a directory of 1,000 files, up to
// the first page and the key wait (which meets the end of input).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

// How the files are named: DOS names in ASCII, long names listed and opened under 8.3
// aliases, or Shift-JIS DOS names (each converted to CP932 to be told valid).
enum class Naming { Ascii = 0, Aliases = 1, ShiftJis = 2 };

// 100 pictures and 900 other files.
void FillDirectory(const vantotest::Sandbox& sandbox, Naming naming) {
  const bool longNames = naming == Naming::Aliases;
  const bool shiftJis = naming == Naming::ShiftJis;
  vantotest::VntPicture picture = vantotest::FilledPicture(320, 200, false, 7);
  picture.writer = "BENCH";
  const std::string bytes = vantotest::EncodeVnt(picture);
  char name[64];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(name, sizeof name,
                  longNames  ? "Holiday picture %03d.vnt"
                  : shiftJis ? "写真%03d.VNT"
                             : "PIC%03d.VNT",
                  i);
    sandbox.Write(name, bytes);
  }
  for (int i = 0; i < 900; ++i) {
    std::snprintf(name, sizeof name,
                  longNames  ? "Notes on picture %03d.txt"
                  : shiftJis ? "覚書%03d.TXT"
                             : "NOTE%03d.TXT",
                  i);
    sandbox.Write(name, "text");
  }
}

void BM_VntmenuCatalogue(benchmark::State& state) {
  vantotest::Sandbox sandbox;
  FillDirectory(sandbox, static_cast<Naming>(state.range(0)));
  for (auto _ : state) {
    const vantotest::ProcessResult run = sandbox.Run("vntmenu", {});
    if (run.exitCode != 1 || run.out.find("input ended") == std::string::npos) {
      state.SkipWithError("vntmenu did not reach the key wait");
    }
  }
}
BENCHMARK(BM_VntmenuCatalogue)
    ->ArgName("naming")  // 0 ASCII DOS names, 1 aliases, 2 Shift-JIS DOS names
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
