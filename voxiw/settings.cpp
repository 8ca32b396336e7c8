// The settings keys over the profile functions.
#include "voxiw/settings.h"

#include <string_view>
#include <vector>

#include "platform/host/shown_name.h"
#include "platform/windows/profile.h"

namespace voxiw {
namespace {

// Keeps each setting as text under its own key in one section of the settings file. Nothing is
// cached here: every read goes through the profile functions again and falls back on a default
// when the key is missing. Values are checked on reading only; the writers store what they are
// given.
std::string ReadText(const char* key, const char* defaultValue, int bufferBytes) {
  std::vector<char> buffer(static_cast<std::size_t>(bufferBytes));
  const int length = win::GetPrivateProfileString(kSettingsSection, key, defaultValue,
                                                  buffer.data(), bufferBytes, kSettingsFile);
  // The returned length leaves out the terminating zero, so an empty value gives an empty string.
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void WriteText(const char* key, const std::string& value) {
  // Failures of the profile functions are not reported.
  win::WritePrivateProfileString(kSettingsSection, key, value.c_str(), kSettingsFile);
}

}  // namespace

host::Status CheckSettingsFile() {
  std::string reason;
  if (win::CheckPrivateProfile(kSettingsFile, &reason) != win::ProfileAccess::Unreadable) {
    return {};
  }
  // The name as messages show names: one line, whatever bytes it holds.
  return host::Refuse("Can't Read " + host::ShownName(win::ProfilePath(kSettingsFile)) + " (" +
                      reason + "): the defaults are used and no setting is saved");
}

std::string ReadViewer() {
  return ReadText("Viewer", "notepad", kViewerBufferBytes);
}
void WriteViewer(const std::string& viewer) {
  WriteText("Viewer", viewer);
}

int ReadMagnify() {
  const int magnify = win::GetPrivateProfileInt(kSettingsSection, "Magnify", 1, kSettingsFile);
  // A stored 3, 0 or -2 becomes 1, so the result matches one of the dialog's three buttons.
  return magnify == 1 || magnify == 2 || magnify == 4 ? magnify : 1;
}
void WriteMagnify(int magnify) {
  WriteText("Magnify", std::to_string(magnify));
}

bool ReadAutoResize() {
  // Case counts: "yes" is off, while a missing key yields the default "Yes" and is on.
  return ReadText("AutoResize", "Yes", kAutoResizeBufferBytes) == "Yes";
}
void WriteAutoResize(bool on) {
  WriteText("AutoResize", on ? "Yes" : "No");
}

std::string ReadDirectory() {
  return ReadText("Directory", "", kPathBufferBytes);
}
void WriteDirectory(const std::string& directory) {
  WriteText("Directory", directory);
}

}  // namespace voxiw
