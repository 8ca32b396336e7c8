// Starting other programs: WinExec on an argument vector, without a shell and without
// waiting, and the desktop's text viewer standing in for "notepad".
#pragma once

#include <string>
#include <vector>

#include "platform/windows/win_types.h"

namespace win {

// Starts arguments[0], found on PATH unless it names a path, with the other arguments each
// passed as it is. "notepad" (any letter case, ".exe" optional) that is not on PATH gives
// its last argument, the document, to the desktop's text viewer. Returns a value above 31
// when the program was started, 2 when it could not be.
UINT WinExec(const std::vector<std::string>& arguments, int show);

// The words of a command text, split at spaces and tabs.
std::vector<std::string> CommandWords(const std::string& text);

// The desktop's text viewer for `document`: the program that the XDG mimeapps lists name as
// the default for text/plain, with its desktop entry's Exec line, else xdg-open. Empty when
// there is none.
std::vector<std::string> DesktopTextViewer(const std::string& document);

// The arguments of a desktop entry's Exec line for one file: %f and %F become the path, %u
// and %U its file URL, %% a percent sign; other field codes go. Without a file code the
// path is added at the end.
std::vector<std::string> ExecLineArguments(const std::string& exec, const std::string& document);

}  // namespace win
