// The Windows viewer's loader: signature test, header, one grey plane or three colour
// planes through the 8,192-byte buffer, the size checks and the magnified device bitmap.
// Any file is loaded or refused with one of the loader's messages.
#include <stdlib.h>

#include <string>

#include "fuzz/input_file.h"
#include "platform/windows/gdi.h"
#include "platform/windows/kernel.h"
#include "platform/windows/profile.h"
#include "platform/windows/user.h"
#include "voxiw/picture_loader.h"

namespace {

class FuzzViewer final : public voxiw::PictureHost, public voxiw::PictureLoader {
 public:
  FuzzViewer() : PictureLoader(static_cast<voxiw::PictureHost&>(*this)) {}
  void FitWindow() override {}
  void UpdateScrollRange() override {}
  win::HWND MessageOwner() const override { return nullptr; }
  win::HMENU MenuHandle() const override { return nullptr; }
};

bool IsLoaderMessage(const std::string& text) {
  return text == voxiw::kCantOpenMessage || text == voxiw::kNotVantoMessage ||
         text == voxiw::kNoMemoryMessage || text.rfind("Can't Show Picture Size (", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vantofuzz::InputFile file("voxiw_loader_fuzz");
  // The settings file of this run: the magnification is the one setting a load reads.
  static const vantofuzz::TemporaryDirectory windowsDirectory("voxiw_loader_fuzz");
  static int magnify = 0;
  static const bool setUp = [] {
    setenv("WINDIR", windowsDirectory.Path().c_str(), 1);
    // Bitmaps of a megabyte at most keep an input's run short; a larger picture is
    // refused as on a machine short of memory.
    win::SetMemoryLimit(std::size_t{1} << 20);
    win::SetMessageBoxSeam([](win::HWND, const std::string& text, const std::string&, win::UINT) {
      if (!IsLoaderMessage(text)) __builtin_trap();
      return win::IDOK;
    });
    return true;
  }();
  (void)setUp;
  if (!file.Write(data, size)) return 0;
  // Each input is loaded at a magnification of its own, the same every time it is run.
  const int wanted = (size % 3 == 0) ? 1 : (size % 3 == 1) ? 2 : 4;
  if (wanted != magnify) {
    magnify = wanted;
    win::WritePrivateProfileString(voxiw::kSettingsSection, "Magnify",
                                   std::to_string(magnify).c_str(), voxiw::kSettingsFile);
  }
  {
    FuzzViewer viewer;
    viewer.LoadFile(file.Path());
  }
  // A load, loaded or refused, leaves no memory block, bitmap or context behind.
  if (win::LiveGlobalBlocks() != 0 || win::LiveGdiObjects() != 0) __builtin_trap();
  return 0;
}
