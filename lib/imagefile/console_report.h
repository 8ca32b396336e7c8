// What the DOS programs show on the console while they read a picture: the header report
// and a progress letter every fifth row of each plane.
#pragma once

#include <cstdint>

#include "lib/imagefile/image_file.h"

namespace pc98 {
class Console;
}

namespace vanto {

// The plane letter (R, G, B) after every fifth row and "...End" after each plane.
class ConsoleDecodeProgress final : public DecodeProgress {
 public:
  explicit ConsoleDecodeProgress(pc98::Console& console) : console_(console) {}
  void FifthRowDone(int plane) override;
  void PlaneDone(int plane) override;

 private:
  pc98::Console& console_;
};

// Shows producer, date, time and size, waits for one line of input, and clears the text
// screen before and after.
void ShowHeaderReport(const ImageHeader& header, pc98::Console& console);

// Decodes the three planes with the progress letters, then clears the text screen.
void DecodeSamplePlanesOnConsole(SampleDecoder& decoder, std::uint16_t width, std::uint16_t height,
                                 const SamplePlanes& planes, pc98::Console& console);

}  // namespace vanto
