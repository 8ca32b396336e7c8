// The DOS programs' console lines while a picture is read.
#include "lib/imagefile/console_report.h"

#include <string_view>

#include "platform/console/console.h"

namespace vanto {
namespace {

template <std::size_t N>
std::string_view Text(const std::array<char, N>& field) {
  // The header's text fields carry no terminating NUL, so the length comes from the array type:
  // all N characters are shown, padding included.
  return std::string_view(field.data(), N);
}

}  // namespace

void ConsoleDecodeProgress::FifthRowDone(int plane) {
  static constexpr char kPlaneLetter[3] = {'R', 'G', 'B'};
  // `plane` indexes the letters unchecked, so it must be 0, 1 or 2.
  console_.WriteChar(kPlaneLetter[plane]);
}

void ConsoleDecodeProgress::PlaneDone(int /*plane*/) {
  console_.WriteLine("...End");
}

void ShowHeaderReport(const ImageHeader& header, pc98::Console& console) {
  console.ClearScreen();
  console.Write("Produced by ");
  console.WriteShiftJis(Text(header.writer));
  console.WriteLine();
  console.Write("Maked Date ");
  console.WriteShiftJis(Text(header.date));
  console.WriteLine();
  console.Write("Maked Time ");
  console.WriteShiftJis(Text(header.time));
  console.WriteLine();
  console.Write("Data Area (0,0)-(");
  console.WriteNumber(header.width);
  console.Write(",");
  console.WriteNumber(header.height);
  console.WriteLine(")");
  console.WriteLine("Push [RETURN] ");
  // The line typed is dropped; the call only holds the report on the screen until it is entered.
  console.ReadLine();
  console.ClearScreen();
}

void DecodeSamplePlanesOnConsole(SampleDecoder& decoder, std::uint16_t width, std::uint16_t height,
                                 const SamplePlanes& planes, pc98::Console& console) {
  ConsoleDecodeProgress progress(console);
  // For a picture of 200 rows this writes 40 letters for each plane, followed by "...End", on a
  // line of its own.
  DecodeSamplePlanes(decoder, width, height, planes, progress);
  console.ClearScreen();
}

}  // namespace vanto
