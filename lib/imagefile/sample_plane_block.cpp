// The sample planes' memory block and its refusal.
#include "lib/imagefile/sample_plane_block.h"

#include "platform/console/console.h"

namespace vanto {

// Asks DOS for the planes' block first. A refusal is reported on the console and given back as an
// empty optional; a granted block yields its segment together with planes laid over its bytes.
std::optional<SamplePlaneBlock> TakeSamplePlaneBlock(pc98::DosMemory& memory,
                                                     pc98::Console& console) {
  const pc98::DosAllocation block = memory.Allocate(kPlaneBlockParagraphs);
  if (block.error != pc98::DosError::None) {
    console.WriteLine("Not Enough Memory.");
    console.WriteNumber(block.largestParagraphs);
    console.WriteLine();
    return std::nullopt;
  }
  return SamplePlaneBlock{block.segment, SamplePlanes::InBlock(block.bytes)};
}

}  // namespace vanto
