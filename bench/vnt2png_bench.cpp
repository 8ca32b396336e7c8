// vnt2png converting a batch of 320 x 200 photographs with one job per core, beside the
// reference tool converting the same pictures from PPM to PNG, one process per picture.
// VANTO_BENCH_PICTURES sets the batch size: 100 by default, for a run of a few seconds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/imagefile/image_file.h"
#include "tests/support/memory_source.h"
#include "tests/support/process.h"

namespace {

// The reference tool of the distribution; /usr/local/bin may hold a stand-in of that name.
const char* const kConvert = "/usr/bin/convert";

int PictureCount() {
  const char* text = std::getenv("VANTO_BENCH_PICTURES");
  const int count = text != nullptr ? std::atoi(text) : 100;
  return count > 0 ? count : 100;
}

int Cores() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The photograph as a binary PPM with the samples widened as vnt2png widens them.
std::string PhotoPpm(const std::string& vnt) {
  vantotest::MemorySource source(vnt);
  vanto::ImageHeader header;
  vanto::ReadImageHeader(source, header);
  const std::size_t pixels = std::size_t{header.width} * header.height;
  std::vector<std::uint8_t> planes(3 * pixels);
  vanto::SampleDecoder decoder(header.runTable, source);
  decoder.NextSamples(planes.data(), planes.size());
  std::string ppm =
      "P6\n" + std::to_string(header.width) + " " + std::to_string(header.height) + "\n255\n";
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint8_t v = planes[c * pixels + i];
      ppm += static_cast<char>(v * 8 + v / 4);
    }
  }
  return ppm;
}

// The pictures, made once for all the benchmarks of this file.
struct Batch {
  vantotest::Sandbox sandbox;
  std::vector<std::string> pictures;  // PHOTOnnnn.VNT
  std::vector<std::string> ppms;      // PHOTOnnnn.ppm

  Batch() {
    const std::string vnt = vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT"));
    const std::string ppm = PhotoPpm(vnt);
    std::filesystem::create_directory(sandbox.Dir() / "out");
    for (int i = 0; i < PictureCount(); ++i) {
      const std::string name = "PHOTO" + std::to_string(10000 + i).substr(1);
      pictures.push_back(sandbox.Write(name + ".VNT", vnt).string());
      ppms.push_back(sandbox.Write(name + ".ppm", ppm).string());
    }
  }
};

Batch& SharedBatch() {
  static Batch batch;
  return batch;
}

void BM_Vnt2pngBatchAllCores(benchmark::State& state) {
  Batch& batch = SharedBatch();
  std::vector<std::string> args = {"--jobs",  std::to_string(Cores()),
                                   "--force", "--quiet",
                                   "-o",      (batch.sandbox.Dir() / "out").string()};
  args.insert(args.end(), batch.pictures.begin(), batch.pictures.end());
  for (auto _ : state) {
    const vantotest::ProcessResult run = batch.sandbox.Run("vnt2png", args, "", 300000);
    if (run.exitCode != 0) state.SkipWithError(("vnt2png failed: " + run.err).c_str());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch.pictures.size()));
  state.counters["jobs"] = Cores();
}
BENCHMARK(BM_Vnt2pngBatchAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same batch with one job: a first run into an empty directory, and a second run where
// every PNG exists already and is skipped.
void BM_Vnt2pngBatchFirstRun(benchmark::State& state) {
  Batch& batch = SharedBatch();
  const std::filesystem::path out = batch.sandbox.Dir() / "first";
  std::vector<std::string> args = {"--quiet", "-o", out.string()};
  args.insert(args.end(), batch.pictures.begin(), batch.pictures.end());
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(out);
    state.ResumeTiming();
    const vantotest::ProcessResult run = batch.sandbox.Run("vnt2png", args, "", 300000);
    if (run.exitCode != 0) state.SkipWithError(("vnt2png failed: " + run.err).c_str());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch.pictures.size()));
}
BENCHMARK(BM_Vnt2pngBatchFirstRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Vnt2pngBatchRerun(benchmark::State& state) {
  Batch& batch = SharedBatch();
  const std::filesystem::path out = batch.sandbox.Dir() / "first";
  std::vector<std::string> args = {"--quiet", "-o", out.string()};
  args.insert(args.end(), batch.pictures.begin(), batch.pictures.end());
  batch.sandbox.Run("vnt2png", args, "", 300000);  // the PNGs of a first run
  for (auto _ : state) {
    const vantotest::ProcessResult run = batch.sandbox.Run("vnt2png", args, "", 300000);
    if (run.exitCode != 0) state.SkipWithError(("vnt2png failed: " + run.err).c_str());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch.pictures.size()));
}
BENCHMARK(BM_Vnt2pngBatchRerun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One picture per process, side by side with the reference tool reading the same picture
// as a PNG and writing it as a PNG.
void BM_Vnt2pngOnePicture(benchmark::State& state) {
  Batch& batch = SharedBatch();
  const std::string out = (batch.sandbox.Dir() / "one.png").string();
  for (auto _ : state) {
    if (batch.sandbox.Run("vnt2png", {"-qf", "--output", out, batch.pictures[0]}).exitCode != 0) {
      state.SkipWithError("vnt2png failed");
    }
  }
}
BENCHMARK(BM_Vnt2pngOnePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertPngToPng(benchmark::State& state) {
  if (!std::filesystem::exists(kConvert)) {
    state.SkipWithError("no /usr/bin/convert (Debian package imagemagick)");
    return;
  }
  Batch& batch = SharedBatch();
  const std::string in = (batch.sandbox.Dir() / "photo.png").string();
  batch.sandbox.Run("vnt2png", {"-qf", "--output", in, batch.pictures[0]});
  const std::string out = (batch.sandbox.Dir() / "convert.png").string();
  for (auto _ : state) {
    if (batch.sandbox.Run(kConvert, {in, out}).exitCode != 0) state.SkipWithError("convert failed");
  }
}
BENCHMARK(BM_ConvertPngToPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// `processes` runs of the reference tool at a time, one per picture.
void ConvertEachPicture(benchmark::State& state, int processes) {
  if (!std::filesystem::exists(kConvert)) {
    state.SkipWithError("no /usr/bin/convert (Debian package imagemagick)");
    return;
  }
  Batch& batch = SharedBatch();
  std::atomic<bool> failed{false};
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i = next++; i < batch.ppms.size(); i = next++) {
        const std::string out =
            (batch.sandbox.Dir() / "out" / ("convert" + std::to_string(i) + ".png")).string();
        if (batch.sandbox.Run(kConvert, {batch.ppms[i], out}).exitCode != 0) failed = true;
      }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < processes; ++t)
      pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
      thread.join();
  }
  if (failed) state.SkipWithError("convert failed");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch.ppms.size()));
  state.counters["jobs"] = processes;
}

// As a shell loop over the files runs it.
void BM_ConvertPerPictureOneAtATime(benchmark::State& state) {
  ConvertEachPicture(state, 1);
}
BENCHMARK(BM_ConvertPerPictureOneAtATime)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// As xargs -P with one process per core runs it.
void BM_ConvertPerPictureAllCores(benchmark::State& state) {
  ConvertEachPicture(state, Cores());
}
BENCHMARK(BM_ConvertPerPictureAllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
