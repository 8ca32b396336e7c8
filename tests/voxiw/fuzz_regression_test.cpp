// Inputs on which the fuzz targets found faults in the Windows viewer's readers
// (tests/fuzz_regressions/), each run through the reader again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/voxiw/voxiw_support.h"
#include "voxiw/settings.h"

namespace {

class FuzzRegression : public voxiwtest::WindowsTest {
 protected:
  std::string Regression(const std::string& name) const {
    return vantotest::ReadFile(vantotest::SourcePath("tests/fuzz_regressions/" + name));
  }
};

// A settings file whose last line ends in a carriage return without a line feed (here the
// whole file is that one byte, as an editor that ends lines with CR alone might leave it):
// a key written into it must be read back, and what was there before must stay.
TEST_F(FuzzRegression, KeysWrittenAfterALastLineEndedByACarriageReturnReadBack) {
  const std::string before = Regression("settings_carriage_return_alone.ini");
  ASSERT_EQ(before, "\r");
  for (const std::string& text : {before, std::string("[VANTO Viewer]\rViewer=old\r")}) {
    SCOPED_TRACE(text);
    WriteSettings(text);
    voxiw::WriteMagnify(4);
    voxiw::WriteViewer("view -x");
    EXPECT_EQ(voxiw::ReadMagnify(), 4);
    EXPECT_EQ(voxiw::ReadViewer(), "view -x");
    EXPECT_EQ(Read(SettingsPath()).substr(0, text.size() - 1), text.substr(0, text.size() - 1))
        << "the lines before are kept";
  }
}

}  // namespace
