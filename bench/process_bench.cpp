// Whole programs started as processes, beside a reference tool doing comparable work on
// the same picture: wall time per run.
#include <benchmark/benchmark.h>
#include <png.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

// The reference tool of the distribution; /usr/local/bin may hold a stand-in of that name.
const char* const kConvert = "/usr/bin/convert";

// The bundled photograph as an 8-bit RGB PNG, for the reference tool.
void WritePhotoPng(const vantotest::Sandbox& sandbox) {
  const std::string file = vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT"));
  const int width =
      static_cast<unsigned char>(file[53]) << 8 | static_cast<unsigned char>(file[54]);
  const int height =
      static_cast<unsigned char>(file[55]) << 8 | static_cast<unsigned char>(file[56]);
  std::vector<std::uint8_t> samples;
  std::array<std::uint8_t, 8> runs{};
  for (int i = 1; i < 8; ++i)
    runs[i] = static_cast<std::uint8_t>(file[57 + i]);
  for (std::size_t at = 128; at < file.size() && samples.size() < 3u * width * height; ++at) {
    const auto code = static_cast<std::uint8_t>(file[at]);
    samples.insert(samples.end(), runs[code >> 5] + 1u, code & 31);
  }
  samples.resize(3u * width * height);
  std::vector<std::uint8_t> rgb(3u * width * height);
  for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint8_t v = samples[c * width * height + i];
      rgb[3 * i + c] = static_cast<std::uint8_t>(v * 8 + v / 4);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, (sandbox.Dir() / "sample.png").c_str(), 0, rgb.data(), 0,
                          nullptr);
}

// Runs `program ARGS` in a sandbox for every iteration; the photograph is there as
// sample.png for the reference tool. A program that is missing or fails ends the benchmark.
void RunEachIteration(benchmark::State& state, const std::string& program,
                      const std::vector<std::string>& args, const std::string& input = "",
                      const std::map<std::string, std::string>& env = {}) {
  if (program.find('/') != std::string::npos && !std::filesystem::exists(program)) {
    state.SkipWithError((program + " is missing").c_str());
    return;
  }
  vantotest::Sandbox sandbox;
  for (const auto& [name, value] : env)
    sandbox.SetEnv(name, value);
  WritePhotoPng(sandbox);
  for (auto _ : state) {
    if (sandbox.Run(program, args, input).exitCode != 0) {
      state.SkipWithError((program + " failed").c_str());
      break;
    }
  }
}

std::string Photo() {
  return vantotest::SourcePath("samples/PHOTO.VNT").string();
}

void BM_View16Process(benchmark::State& state) {
  RunEachIteration(state, "view16", {Photo()});
}
BENCHMARK(BM_View16Process)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertFloydSteinberg16(benchmark::State& state) {
  RunEachIteration(state, kConvert,
                   {"sample.png", "-dither", "FloydSteinberg", "-colors", "16", "out.png"});
}
BENCHMARK(BM_ConvertFloydSteinberg16)->Unit(benchmark::kMillisecond)->UseRealTime();

// pc98 shot of the screen view16 left, as a process.
void BM_Pc98ShotProcess(benchmark::State& state) {
  vantotest::Sandbox sandbox;
  sandbox.SetEnv("VANTO_MONITOR", "off");
  if (sandbox.Run("view16", {Photo()}, "\n").exitCode != 0) state.SkipWithError("view16 failed");
  for (auto _ : state) {
    if (sandbox.Run("pc98", {"shot", "shot.png"}).exitCode != 0) {
      state.SkipWithError("pc98 shot failed");
      break;
    }
  }
}
BENCHMARK(BM_Pc98ShotProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// prnout printing the photograph to a capture file without the printer's pauses, beside
// the reference tool making the same 1280 x 1200 raster: 4 x 6 enlargement, 8 x 8 ordered
// dither.
void BM_PrnoutProcess(benchmark::State& state) {
  RunEachIteration(state, "prnout", {Photo()}, "\n", {{"VANTO_PRINTER", "page.prn"}});
}
BENCHMARK(BM_PrnoutProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertOrderedDither(benchmark::State& state) {
  RunEachIteration(state, kConvert,
                   {"sample.png", "-scale", "400%x600%", "-ordered-dither", "o8x8", "out.pbm"});
}
BENCHMARK(BM_ConvertOrderedDither)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
