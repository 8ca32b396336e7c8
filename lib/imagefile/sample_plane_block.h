// The DOS memory block that view16 and prnout decode a picture into: three planes of
// 64,000 bytes, taken with function 48h.
#pragma once

#include <cstdint>
#include <optional>

#include "lib/imagefile/image_file.h"
#include "platform/dos/dos_memory.h"

namespace pc98 {
class Console;
}

namespace vanto {

inline constexpr std::uint16_t kPlaneBlockParagraphs = 12000;
static_assert(kPlaneBlockParagraphs * pc98::kParagraphBytes == 3 * kPlaneSamples);

struct SamplePlaneBlock {
  std::uint16_t segment = 0;  // for function 49h
  SamplePlanes planes;
};

// Takes the block. When DOS has not enough memory, writes "Not Enough Memory." and the
// largest free block in paragraphs, and returns nothing.
std::optional<SamplePlaneBlock> TakeSamplePlaneBlock(pc98::DosMemory& memory,
                                                     pc98::Console& console);

}  // namespace vanto
