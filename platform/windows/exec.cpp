// Programs started through QProcess::startDetached: an argument vector handed to exec,
// never a command line for a shell; the child is not waited for.
#include "platform/windows/exec.h"

#include <strings.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/windows/profile.h"

namespace win {
namespace {

// Starts programs detached from an argument vector and finds a text viewer when "notepad" is not
// installed. WinExec looks the program up first; only for a missing notepad does it walk the
// desktop's lists of default applications in order of precedence, follow each named entry to its
// desktop file and turn that file's Exec line into arguments. The first entry whose program can be
// found wins, with xdg-open as the last resort. Nothing is cached: the environment and files are
// read again on each call, and an empty variable counts as unset.
std::string Environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Empty parts are skipped, so "a.desktop;;b.desktop;" gives two ids and a trailing separator adds
// none.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string ProfileValue(const std::string& file, const char* section, const char* key) {
  std::vector<char> buffer(4096);
  const int length = GetPrivateProfileString(section, key, "", buffer.data(),
                                             static_cast<int>(buffer.size()), file.c_str());
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The escapes of a desktop entry's string values: \s \n \t \r \\.
std::string Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:  // for the Exec line's own quoting
        out += '\\';
        out += next;
    }
  }
  return out;
}

// An Exec line's words: separated by spaces, double quotes grouping, a backslash inside
// quotes taking the next character as it is.
std::vector<std::string> ExecWords(const std::string& exec) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from `word` being empty, so that a pair of quotes with nothing between them still
  // counts as an argument. Quotes may also open inside a word: a"b c"d is the single word ab cd.
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        word += exec[++i];
      } else {
        word += c;
      }
    } else if (c == '"') {
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A name with a slash is used as a path and only checked for execute permission; any other is
// searched on PATH. Empty means not found.
std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return access(program.c_str(), X_OK) == 0 ? program : std::string();
  }
  return QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
}

bool IsNotepad(const std::string& program) {
  return strcasecmp(program.c_str(), "notepad") == 0 ||
         strcasecmp(program.c_str(), "notepad.exe") == 0;
}

// The user's directory comes before the system ones, and FindDesktopEntry takes the first match,
// so a user's entry overrides a system entry of the same id.
std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs = {
      Environment("XDG_DATA_HOME", Environment("HOME", "") + "/.local/share")};
  for (const std::string& dir :
       SplitAt(Environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':')) {
    dirs.push_back(dir);
  }
  return dirs;
}

// The lists that name default applications, most important first.
std::vector<std::string> MimeAppsLists() {
  const std::string home = Environment("HOME", "");
  std::vector<std::string> desktops;
  for (const std::string& name : SplitAt(Environment("XDG_CURRENT_DESKTOP", ""), ':')) {
    std::string lower = name;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    desktops.push_back(lower);
  }
  std::vector<std::string> configDirs = {Environment("XDG_CONFIG_HOME", home + "/.config")};
  for (const std::string& dir : SplitAt(Environment("XDG_CONFIG_DIRS", "/etc/xdg"), ':')) {
    configDirs.push_back(dir);
  }
  std::vector<std::string> lists;
  for (const std::string& dir : configDirs) {
    // Within a directory the desktop-specific lists precede the general one. With
    // XDG_CURRENT_DESKTOP "ubuntu:GNOME" the order is ubuntu-mimeapps.list, gnome-mimeapps.list,
    // mimeapps.list.
    for (const std::string& desktop : desktops)
      lists.push_back(dir + "/" + desktop + "-mimeapps.list");
    lists.push_back(dir + "/mimeapps.list");
  }
  for (const std::string& dir : DataDirs()) {
    for (const std::string& desktop : desktops) {
      lists.push_back(dir + "/applications/" + desktop + "-mimeapps.list");
    }
    lists.push_back(dir + "/applications/mimeapps.list");
    lists.push_back(dir + "/applications/defaults.list");
  }
  return lists;
}

std::string FindDesktopEntry(const std::string& id) {
  for (const std::string& dir : DataDirs()) {
    const std::string path = dir + "/applications/" + id;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

}  // namespace

// Unlike ExecWords this knows no quoting: quotes stay in the words, and runs of blanks produce no
// empty words.
std::vector<std::string> CommandWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::vector<std::string> ExecLineArguments(const std::string& exec, const std::string& document) {
  const std::string url =
      QUrl::fromLocalFile(QString::fromStdString(document)).toString().toStdString();
  std::vector<std::string> arguments;
  bool placed = false;
  // The string escapes are undone before the quoting, and field codes are replaced only after
  // splitting. A document path with spaces thus stays one argument: "viewer %i %f" with "/a b.txt"
  // gives viewer and /a b.txt.
  for (const std::string& word : ExecWords(Unescape(exec))) {
    std::string out;
    bool dropped = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 == word.size()) {
        out += word[i];
        continue;
      }
      const char code = word[++i];
      if (code == 'f' || code == 'F') {
        out += document;
        placed = true;
      } else if (code == 'u' || code == 'U') {
        out += url;
        placed = true;
      } else if (code == '%') {
        // An unused code inside a longer word vanishes while the rest stays, so "x%iy" becomes
        // "xy"; a word consisting only of such a code is dropped entirely.
        out += '%';
      } else if (word.size() == 2) {
        dropped = true;  // a word that is only a field code of no use here
      }
    }
    if (!dropped) arguments.push_back(out);
  }
  // An empty Exec line stays empty, so the document is never mistaken for the program.
  if (!arguments.empty() && !placed) arguments.push_back(document);
  return arguments;
}

std::vector<std::string> DesktopTextViewer(const std::string& document) {
  for (const std::string& list : MimeAppsLists()) {
    if (access(list.c_str(), R_OK) != 0) continue;
    for (const std::string& id :
         SplitAt(ProfileValue(list, "Default Applications", "text/plain"), ';')) {
      const std::string entry = FindDesktopEntry(id);
      if (entry.empty()) continue;
      const std::vector<std::string> arguments =
          ExecLineArguments(ProfileValue(entry, "Desktop Entry", "Exec"), document);
      // An entry whose program is not installed is passed over, and the search goes on with the
      // next id or list.
      if (!arguments.empty() && !FindProgram(arguments.front()).empty()) return arguments;
    }
  }
  if (!FindProgram("xdg-open").empty()) return {"xdg-open", document};
  return {};
}

UINT WinExec(const std::vector<std::string>& arguments, int) {
  constexpr UINT kStarted = 32;
  constexpr UINT kNotFound = 2;
  if (arguments.empty()) return kNotFound;
  // A copy, because the viewer's command may replace the whole vector, program included.
  std::vector<std::string> command = arguments;
  std::string program = FindProgram(command.front());
  // Needs at least one argument after the name, since the last one is taken as the document; a
  // bare "notepad" that is not on PATH gives kNotFound.
  if (program.empty() && IsNotepad(command.front()) && command.size() >= 2) {
    command = DesktopTextViewer(command.back());
    if (!command.empty()) program = FindProgram(command.front());
  }
  if (program.empty()) return kNotFound;
  QStringList rest;
  // Starts at 1 because QProcess takes the program separately from its arguments.
  for (std::size_t i = 1; i < command.size(); ++i)
    rest << QString::fromStdString(command[i]);
  return QProcess::startDetached(QString::fromStdString(program), rest) ? kStarted : kNotFound;
}

}  // namespace win
