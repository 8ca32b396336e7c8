// The fuzz seeds are chosen inputs: each is named for what it holds, never by the hash
// name libFuzzer gives what it finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/process.h"

namespace {

TEST(FuzzCorpus, SeedsAreNamedForWhatTheyHold) {
  const std::regex hashName("[0-9a-f]{40}");
  const std::regex seedName("[a-z0-9]+(_[a-z0-9]+)*\\.[a-z0-9]+");
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(vantotest::SourcePath("fuzz/corpus"))) {
    if (!entry.is_regular_file()) continue;
    ++seeds;
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(std::regex_match(name, hashName)) << entry.path() << ": a fuzzer's output name";
    EXPECT_TRUE(std::regex_match(name, seedName)) << entry.path() << ": not words and a type";
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
