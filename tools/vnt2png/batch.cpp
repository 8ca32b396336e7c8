// The batch: planned names, a shared counter of the next file for the threads, one lock for
// everything that is written.
#include "tools/vnt2png/batch.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "tools/vnt2png/output_file.h"

namespace vnt2png {
namespace {

// What the threads report to; everything it writes goes through one lock.
class Reporter {
 public:
  Reporter(std::FILE* messages, std::size_t total, bool progress)
      : messages_(messages), total_(total), progress_(progress) {}

  void Finished(const std::string& input, const std::string& refusal) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (!refusal.empty()) {
      ++refused_;
      ClearProgress();
      std::fprintf(messages_, "vnt2png: %s: %s\n", input.c_str(), refusal.c_str());
    }
    // A terminal is redrawn at most ten times a second, and for the last file.
    const auto now = std::chrono::steady_clock::now();
    if (progress_ && (done_ == total_ || !refusal.empty() ||
                      now - lastDrawn_ > std::chrono::milliseconds(100))) {
      lastDrawn_ = now;
      std::fprintf(messages_, "\r\033[Kvnt2png: %zu/%zu files, %zu refused", done_, total_,
                   refused_);
      shown_ = true;
    }
    std::fflush(messages_);
  }

  void End() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ClearProgress();
    std::fflush(messages_);
  }

  std::size_t Converted() const { return done_ - refused_; }
  std::size_t Refused() const { return refused_; }

 private:
  void ClearProgress() {
    if (shown_) std::fputs("\r\033[K", messages_);
    shown_ = false;
  }

  std::mutex mutex_;
  std::FILE* messages_;
  std::size_t total_;
  bool progress_;
  bool shown_ = false;
  std::size_t done_ = 0, refused_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

// Two names of one file compare equal here, as far as the directories already exist.
std::string Canonical(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

}  // namespace

std::vector<Conversion> PlanConversions(const Options& options,
                                        std::vector<std::string>& refusals) {
  std::vector<Conversion> plan;
  refusals.assign(options.inputs.size(), {});
  std::set<std::string> taken;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& input = options.inputs[i];
    const std::string output =
        options.outputFile.empty() ? OutputPathFor(input, options.outputDir) : options.outputFile;
    if (!taken.insert(Canonical(output)).second) {
      refusals[i] = "an earlier picture of this run already writes " + output;
    }
    plan.push_back({input, output});
  }
  return plan;
}

int RunBatch(const Options& options, std::FILE* summary, std::FILE* messages) {
  if (!options.outputDir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.outputDir, error);
    if (error || !std::filesystem::is_directory(options.outputDir)) {
      std::fprintf(messages, "vnt2png: %s is not a directory and cannot be made one%s%s\n",
                   options.outputDir.c_str(), error ? ": " : "",
                   error ? error.message().c_str() : "");
      return kExitUsage;
    }
  }
  std::vector<std::string> earlyRefusals;
  const std::vector<Conversion> plan = PlanConversions(options, earlyRefusals);

  RemoveTemporaryFilesOnSignal();
  const bool progress = !options.quiet && plan.size() > 1 && isatty(fileno(messages)) == 1;
  Reporter reporter(messages, plan.size(), progress);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < plan.size(); i = next++) {
      reporter.Finished(plan[i].input, earlyRefusals[i].empty() ? ConvertPicture(plan[i], options)
                                                                : earlyRefusals[i]);
    }
  };
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), plan.size());
  std::vector<std::thread> pool;
  try {
    for (std::size_t t = 1; t < threads; ++t)
      pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for (a limit on processes): the ones there do all the work.
  }
  work();
  for (std::thread& thread : pool)
    thread.join();
  reporter.End();

  if (!options.quiet) {
    std::fprintf(summary, "%zu converted, %zu refused\n", reporter.Converted(), reporter.Refused());
    std::fflush(summary);
  }
  return reporter.Refused() == 0 ? kExitConverted : kExitRefused;
}

}  // namespace vnt2png
