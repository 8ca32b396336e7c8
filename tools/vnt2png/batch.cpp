// The batch: a walk of the directories, planned names checked for clashes, a shared
// counter of the next file for the threads, one lock for everything that is written.
#include "tools/vnt2png/batch.h"

#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host/output_file.h"
#include "platform/host/shown_name.h"
#include "tools/vnt2png/memory_budget.h"
#include "tools/vnt2png/output_file.h"

namespace vnt2png {
namespace {

namespace fs = std::filesystem;

// What the threads report to; everything it writes goes through one lock.
class Reporter {
 public:
  Reporter(std::FILE* messages, std::FILE* listing, std::size_t total, bool progress)
      : messages_(messages), listing_(listing), total_(total), progress_(progress) {}

  void Finished(const Conversion& conversion, const ConversionResult& result) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    const bool refused = result.outcome == Outcome::Refused;
    if (refused) {
      ++refused_;
      ClearProgress();
      // One line each, whatever the names hold.
      std::fprintf(messages_, "vnt2png: %s: %s\n", host::ShownName(conversion.input).c_str(),
                   host::ShownName(result.refusal).c_str());
    } else if (result.outcome == Outcome::Skipped) {
      ++skipped_;
    } else if (listing_ != nullptr) {
      ClearProgress();
      std::fprintf(listing_, "%s -> %s\n", host::ShownName(conversion.input).c_str(),
                   host::ShownName(conversion.output).c_str());
      std::fflush(listing_);
    }
    // A terminal is redrawn at most ten times a second, and for the last file.
    const auto now = std::chrono::steady_clock::now();
    if (progress_ &&
        (done_ == total_ || refused || now - lastDrawn_ > std::chrono::milliseconds(100))) {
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

  std::size_t Converted() const { return done_ - refused_ - skipped_; }
  std::size_t Skipped() const { return skipped_; }
  std::size_t Refused() const { return refused_; }

 private:
  void ClearProgress() {
    if (shown_) std::fputs("\r\033[K", messages_);
    shown_ = false;
  }

  std::mutex mutex_;
  std::FILE* messages_;
  std::FILE* listing_;  // -v: converted pictures are listed here; nullptr: not listed
  std::size_t total_;
  bool progress_;
  bool shown_ = false;
  std::size_t done_ = 0, refused_ = 0, skipped_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

// Two names of one file compare equal here, as far as the directories already exist.
std::string Canonical(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? fs::path(path).lexically_normal().string() : canonical.string();
}

bool HasPictureExtension(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string extension = name.substr(name.size() - 4);
  return strcasecmp(extension.c_str(), ".vnt") == 0;
}

struct Found {
  std::string path;      // as it is opened
  std::string relative;  // below the directory argument it was found in
  std::string refusal;   // a directory that could not be read
};

using FileId = std::pair<dev_t, ino_t>;

// The *.vnt files below `dir`, in name order; a directory is entered only when it is not
// already on the path from the argument down to it, so a link back up makes no loop.
void Walk(const fs::path& dir, const fs::path& relative, std::vector<FileId>& ancestors,
          std::vector<Found>& found) {
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) {
    found.push_back({dir.string(), relative.string(),
                     std::string("cannot read the directory: ") + std::strerror(errno)});
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const fs::path path = dir / name;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) continue;  // a link to nothing
    if (S_ISDIR(status.st_mode)) {
      const FileId id{status.st_dev, status.st_ino};
      if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) continue;
      ancestors.push_back(id);
      Walk(path, relative / name, ancestors, found);
      ancestors.pop_back();
    } else if (HasPictureExtension(name)) {
      found.push_back({path.string(), (relative / name).string(), {}});
    }
  }
}

bool IsDirectory(const std::string& path, FileId& id) {
  struct stat status {};
  if (path == kStandardStream || stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return false;
  }
  id = {status.st_dev, status.st_ino};
  return true;
}

// One error line when the output directory cannot be made or written, before any picture
// is read; empty when it can.
std::string CheckOutputDirectory(const std::string& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir)) {
    return dir + " is not a directory and cannot be made one" +
           (error ? ": " + error.message() : std::string());
  }
  // Write permission is tried rather than judged from the mode bits: a read-only mount and
  // access control lists count too.
  std::string probe = (fs::path(dir) / ".vnt2png-probe-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) return "cannot write into " + dir + ": " + std::strerror(errno);
  close(fd);
  unlink(probe.c_str());
  return {};
}

}  // namespace

Plan PlanConversions(const Options& options) {
  Plan plan;
  const auto add = [&](const std::string& input, const std::string& relative,
                       const std::string& refusal) {
    Conversion conversion{input, options.outputFile, {}};
    if (conversion.output.empty()) {
      if (options.outputDir.empty() || relative.empty()) {
        conversion.output = OutputPathFor(input, options.outputDir);
      } else {
        // The picture's folders below its directory argument are kept under DIR.
        const fs::path folder = fs::path(options.outputDir) / fs::path(relative).parent_path();
        conversion.output = OutputPathFor(input, folder.string());
        if (fs::path(relative).has_parent_path()) conversion.directory = folder.string();
      }
    }
    plan.conversions.push_back(conversion);
    plan.refusals.push_back(refusal);
  };
  for (const std::string& input : options.inputs) {
    FileId id{};
    if (!options.recursive || !IsDirectory(input, id)) {
      add(input, {}, {});
      continue;
    }
    std::vector<FileId> ancestors = {id};
    std::vector<Found> found;
    Walk(input, {}, ancestors, found);
    for (const Found& file : found)
      add(file.path, file.relative, file.refusal);
  }

  std::map<std::string, std::size_t> writers;
  for (std::size_t i = 0; i < plan.conversions.size(); ++i) {
    const Conversion& conversion = plan.conversions[i];
    if (!plan.refusals[i].empty() || conversion.output == kStandardStream) continue;
    const auto [first, added] = writers.emplace(Canonical(conversion.output), i);
    if (!added) {
      plan.clashes.push_back(plan.conversions[first->second].input + " and " + conversion.input +
                             " would both write " + conversion.output);
    }
  }
  return plan;
}

int RunBatch(const Options& options, std::FILE* summary, std::FILE* messages) {
  if (!options.outputDir.empty()) {
    if (const std::string error = CheckOutputDirectory(options.outputDir); !error.empty()) {
      std::fprintf(messages, "vnt2png: %s\n", host::ShownName(error).c_str());
      return kExitRefused;
    }
  }
  const Plan plan = PlanConversions(options);
  if (!plan.clashes.empty()) {
    for (const std::string& clash : plan.clashes)
      std::fprintf(messages, "vnt2png: %s; nothing converted\n", host::ShownName(clash).c_str());
    return kExitRefused;
  }
  const std::size_t total = plan.conversions.size();

  host::RemoveTemporariesOnSignal();
  host::FailWritesPastTheSizeLimit();
  // Standard output may be the PNG itself; then nothing else goes there.
  const bool pngToStdout = options.outputFile == kStandardStream;
  const bool progress = !options.quiet && total > 1 && isatty(fileno(messages)) == 1;
  Reporter reporter(messages, options.verbose ? (pngToStdout ? messages : summary) : nullptr, total,
                    progress);
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), total);
  // A converting thread needs little stack and few allocations of its own (the planes are
  // single large blocks): small stacks and one allocator arena leave the address space to
  // the pictures, which matters under a limit (ulimit -v).
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
  }
  mallopt(M_ARENA_MAX, 1);
  // One job at a time needs no budget: its picture is alone anyway.
  std::optional<MemoryBudget> budget;
  if (threads > 1) budget.emplace(AvailableMemoryBytes(static_cast<unsigned>(threads)));
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < total; i = next++) {
      const Conversion& conversion = plan.conversions[i];
      reporter.Finished(conversion,
                        plan.refusals[i].empty()
                            ? ConvertPicture(conversion, options, budget ? &*budget : nullptr)
                            : ConversionResult{Outcome::Refused, plan.refusals[i]});
    }
  };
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

  if (!options.quiet && !pngToStdout) {
    std::fprintf(summary, "%zu converted, %zu skipped, %zu refused\n", reporter.Converted(),
                 reporter.Skipped(), reporter.Refused());
    std::fflush(summary);
  }
  return reporter.Refused() == 0 ? kExitConverted : kExitRefused;
}

}  // namespace vnt2png
