// view16's console lines while it chooses the colours and draws: "Checking Data...",
// "Now Clustering...", a "*" per pass, "Finished.", the sixteen entries, "Now Creating
// Table...", "Drawing...".
#pragma once

#include "view16/viewer.h"

namespace view16 {

class ConsoleShowProgress final : public ShowProgress {
 public:
  explicit ConsoleShowProgress(pc98::Console& console) : console_(console) {}
  void HistogramStarted() override;
  void RefinementStarted() override;
  void PassDone() override;
  void RefinementDone() override;
  void EntryChosen(std::uint8_t index, const pc98::PaletteLevels& levels) override;
  void TableStarted() override;
  void DrawingStarted() override;

 private:
  pc98::Console& console_;
};

}  // namespace view16
