// The viewer's settings file "VOXIW.INI", section "VANTO Viewer": its keys, defaults and
// read limits, and the validation each key gets when it is read.
#pragma once

#include <climits>
#include <string>

#include "platform/host/result.h"

namespace voxiw {

inline constexpr const char* kSettingsFile = "VOXIW.INI";
inline constexpr const char* kSettingsSection = "VANTO Viewer";

// Buffer sizes of the reads, terminating zero included.
inline constexpr int kViewerBufferBytes = 79;      // at most 78 characters, as of old
inline constexpr int kAutoResizeBufferBytes = 4;   // three characters: "Yesterday" reads "Yes"
inline constexpr int kPathBufferBytes = PATH_MAX;  // this platform's path limit

// Refuses, with the one message, a settings file that exists but cannot be read: every key
// then takes its default and nothing is written to it. A fine or missing file passes.
host::Status CheckSettingsFile();

// "Viewer": the program (and its options) that opens a picture's document.
std::string ReadViewer();
void WriteViewer(const std::string& viewer);

// "Magnify": 1, 2 or 4; anything else, a missing key included, is 1.
int ReadMagnify();
void WriteMagnify(int magnify);

// "AutoResize": on only when its first three characters are exactly "Yes".
bool ReadAutoResize();
void WriteAutoResize(bool on);

// "Directory": where the Open dialog starts, with its trailing "/"; empty by default.
std::string ReadDirectory();
void WriteDirectory(const std::string& directory);

}  // namespace voxiw
