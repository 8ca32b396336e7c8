// DOS memory allocation.
#include "platform/dos/dos_memory.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/host/shown_name.h"

namespace pc98 {

// Hands out blocks from a paragraph budget and a fixed table of slots, where a null bytes pointer
// marks a free slot. The budget comes from the environment or a default, Allocate draws on it, and
// Release finds a block by its segment and returns its paragraphs.
bool DosMemory::FreeFromEnvironment(std::uint32_t& paragraphs, std::string& error) {
  paragraphs = kDefaultFreeParagraphs;
  const char* text = std::getenv("VANTO_DOS_FREE");
  if (text == nullptr || *text == '\0') return true;
  std::uint32_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, status] = std::from_chars(text, end, value);
  // Trailing text such as "12x" leaves rest short of end, and a number too big for 32 bits sets
  // status.
  if (status != std::errc() || rest != end || value > 0xFFFF) {
    error = std::string("VANTO_DOS_FREE must be a number of paragraphs from 0 to 65535, not \"") +
            host::ShownName(text) + "\"";
    return false;
  }
  paragraphs = value;
  return true;
}

DosAllocation DosMemory::Allocate(std::uint16_t paragraphs) {
  DosAllocation result;
  Block* slot = nullptr;
  for (Block& block : blocks_) {
    if (block.bytes == nullptr) {
      slot = &block;
      break;
    }
  }
  // Each block has its own host storage, so the budget never fragments and all of it counts as the
  // largest block.
  if (paragraphs > freeParagraphs_ || slot == nullptr) {
    result.error = DosError::InsufficientMemory;
    result.largestParagraphs = static_cast<std::uint16_t>(slot == nullptr ? 0 : freeParagraphs_);
    return result;
  }
  slot->bytes = std::make_unique<std::uint8_t[]>(std::size_t{paragraphs} * kParagraphBytes);
  slot->paragraphs = paragraphs;
  slot->segment = nextSegment_;
  // The extra paragraph gives even zero-sized blocks distinct segments: 100h paragraphs at 1000h
  // put the next block at 1101h.
  nextSegment_ = static_cast<std::uint16_t>(nextSegment_ + paragraphs + 1);
  freeParagraphs_ -= paragraphs;
  result.segment = slot->segment;
  result.bytes = slot->bytes.get();
  return result;
}

DosError DosMemory::Release(std::uint16_t segment) {
  for (Block& block : blocks_) {
    if (block.bytes != nullptr && block.segment == segment) {
      freeParagraphs_ += block.paragraphs;
      block = Block{};
      return DosError::None;
    }
  }
  return DosError::InvalidBlock;
}

}  // namespace pc98
