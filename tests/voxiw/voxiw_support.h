// Support for the Windows viewer's tests: a temporary Windows directory, captured message
// boxes, and files written into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows/framework.h"
#include "platform/windows/qt/objects.h"
#include "platform/windows/user.h"

namespace voxiwtest {

// The Qt widget behind a window or dialog object: the tests look at it as a user would.
inline QWidget& WidgetOf(win::WindowObject& window) {
  return *win::qt::Widget(&window);
}

struct ShownBox {
  win::HWND owner;
  std::string text;
  std::string caption;
  win::UINT type;
};

// A temporary folder that is also the Windows directory (WINDIR) while the test runs, and
// message boxes captured instead of shown.
class WindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "voxiw-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    windowsDir_ = dir_ / "windows";
    setenv("WINDIR", windowsDir_.c_str(), 1);
    win::SetMessageBoxSeam([this](win::HWND owner, const std::string& text,
                                  const std::string& caption, win::UINT type) {
      boxes_.push_back({owner, text, caption, type});
      return win::IDOK;
    });
  }

  void TearDown() override {
    win::SetMessageBoxSeam(nullptr);
    unsetenv("WINDIR");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::filesystem::path SettingsPath() const { return windowsDir_ / "VOXIW.INI"; }
  void WriteSettings(const std::string& text) const {
    std::filesystem::create_directories(windowsDir_);
    std::ofstream(SettingsPath(), std::ios::binary) << text;
  }

  std::filesystem::path dir_;
  std::filesystem::path windowsDir_;
  std::vector<ShownBox> boxes_;
};

}  // namespace voxiwtest
