// view16's console report of clustering and drawing.
#include "view16/console_progress.h"

#include "platform/console/console.h"

namespace view16 {

// Prints each reported step of clustering and drawing as text on a console it only refers to,
// keeping no state between calls, so the output follows the order in which the caller reports.
void ConsoleShowProgress::HistogramStarted() {
  console_.WriteLine("Checking Data...");
}

void ConsoleShowProgress::RefinementStarted() {
  console_.WriteLine("Now Clustering...");
}

void ConsoleShowProgress::PassDone() {
  console_.WriteChar('*');
}

void ConsoleShowProgress::RefinementDone() {
  // Ends the row of stars, which PassDone writes without a line break.
  console_.WriteLine();
  console_.WriteLine("Finished.");
}

// Entry 3 with levels 15, 0, 8 prints as "3: (15,0,8)".
void ConsoleShowProgress::EntryChosen(std::uint8_t index, const pc98::PaletteLevels& levels) {
  console_.WriteNumber(index);
  console_.Write(": (");
  console_.WriteNumber(levels.red);
  console_.Write(",");
  console_.WriteNumber(levels.green);
  console_.Write(",");
  console_.WriteNumber(levels.blue);
  console_.WriteLine(")");
}

void ConsoleShowProgress::TableStarted() {
  console_.WriteLine("Now Creating Table...");
}

void ConsoleShowProgress::DrawingStarted() {
  console_.WriteLine("Drawing...");
}

}  // namespace view16
