// Whether the host has a desktop to show windows on, as the environment tells it.
#pragma once

namespace host {

// DISPLAY or WAYLAND_DISPLAY names a desktop display (is set and not empty).
bool DesktopDisplaySet();

// A Qt program has somewhere to show its windows: a desktop display, or a platform chosen
// explicitly (QT_QPA_PLATFORM, or a -platform argument), such as the offscreen one of
// tests. Without either, Qt would abort at start.
bool QtPlatformAvailable(int argc, char** argv);

}  // namespace host
