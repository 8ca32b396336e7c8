// Conventional memory as DOS hands it out (functions 48h and 49h): blocks counted in
// 16-byte paragraphs out of VANTO_DOS_FREE paragraphs (default 36,000).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/dos_error.h"

namespace pc98 {

inline constexpr std::uint32_t kParagraphBytes = 16;
inline constexpr std::uint32_t kDefaultFreeParagraphs = 36000;

struct DosAllocation {
  DosError error = DosError::None;
  std::uint16_t segment = 0;            // valid when error is None
  std::uint8_t* bytes = nullptr;        // the block, zero-filled
  std::uint16_t largestParagraphs = 0;  // with InsufficientMemory: the largest free block
};

class DosMemory {
 public:
  explicit DosMemory(std::uint32_t freeParagraphs) : freeParagraphs_(freeParagraphs) {}

  // The memory free for a program as VANTO_DOS_FREE sets it. A value that is not a number
  // of paragraphs 0..65535 is refused with `error` set.
  static bool FreeFromEnvironment(std::uint32_t& paragraphs, std::string& error);

  // Function 48h.
  DosAllocation Allocate(std::uint16_t paragraphs);
  // Function 49h.
  DosError Release(std::uint16_t segment);

 private:
  struct Block {
    std::uint16_t segment = 0;
    std::uint16_t paragraphs = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  static constexpr int kMaxBlocks = 16;

  std::uint32_t freeParagraphs_;
  std::uint16_t nextSegment_ = 0x1000;
  std::array<Block, kMaxBlocks> blocks_{};
};

}  // namespace pc98
