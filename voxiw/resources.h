// The viewer's resource script: menu "TESTMENU", dialogs "ABOUTBOX" and 301, icon "TITLE",
// the keys "TESTKEYS" (Ctrl+O, Ctrl+Q), and the numbers of its commands and controls.
#pragma once

#include "platform/windows/framework.h"
#include "platform/windows/resource.h"

namespace voxiw {

namespace Command {
inline constexpr int Open = 24330;
inline constexpr int Exit = win::CM_EXIT;  // the framework's, which closes the window
inline constexpr int Preferences = 101;
inline constexpr int Picture = 102;
inline constexpr int Doc = 103;
inline constexpr int About = 104;
}  // namespace Command

namespace Control {
inline constexpr int Viewer = 201;
inline constexpr int Magnify1 = 202;
inline constexpr int Magnify2 = 203;
inline constexpr int Magnify4 = 204;
inline constexpr int AutoResize = 205;
}  // namespace Control

inline constexpr const char* kMenuName = "TESTMENU";
inline constexpr const char* kAboutBoxName = "ABOUTBOX";
inline constexpr const char* kPreferencesName = "#301";
inline constexpr const char* kIconName = "TITLE";
inline constexpr const char* kAcceleratorsName = "TESTKEYS";

// The module whose resources the viewer loads.
win::HINSTANCE ViewerModule();

}  // namespace voxiw
