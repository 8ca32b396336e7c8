// Mouse scripts: the line format, and playing the lines in real time.
#include "platform/mouse/scripted_mouse.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/console/console.h"
#include "platform/dos/run_time.h"
#include "platform/host/shown_name.h"

namespace pc98 {
namespace {

constexpr std::int64_t kMaxTimeMs = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxCoordinate = 1000000;  // far beyond any screen; clamped anyway

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The blank-separated fields of a line without its comment.
std::vector<std::string_view> Fields(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && IsBlank(line[pos]))
      ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos]))
      ++pos;
    if (pos > start) fields.push_back(line.substr(start, pos - start));
  }
  return fields;
}

// A decimal integer with an optional sign, within -limit..limit.
bool ParseNumber(std::string_view text, std::int64_t limit, std::int64_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  if (negative) value = -value;
  return true;
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  // Opened without blocking so that a FIFO with no writer cannot hang the open: it reads as
  // an empty script. Reads block as usual from here on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool ParseMouseScript(std::string_view text, std::vector<MouseScriptLine>& lines,
                      std::string& error) {
  lines.clear();
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::vector<std::string_view> fields = Fields(line);
    if (fields.empty()) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    std::int64_t t = 0, x = 0, y = 0, b = 0;
    if (fields.size() != 4 || !ParseNumber(fields[0], kMaxTimeMs, t) ||
        !ParseNumber(fields[1], kMaxCoordinate, x) || !ParseNumber(fields[2], kMaxCoordinate, y) ||
        !ParseNumber(fields[3], 3, b)) {
      error = where + "expected \"T X Y B\" (milliseconds, column, row, buttons 0-3), found " +
              Quoted(line);
      return false;
    }
    if (t < 0 || b < 0) {
      error =
          where + (t < 0 ? "the time " : "the buttons ") + "cannot be negative: " + Quoted(line);
      return false;
    }
    if (!lines.empty() && t < lines.back().timeMs) {
      error = where + "the time " + std::to_string(t) + " is before the previous line's " +
              std::to_string(lines.back().timeMs);
      return false;
    }
    lines.push_back({t, static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, kScreenWidth - 1)),
                     static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, kScreenHeight - 1)),
                     static_cast<std::uint16_t>(b)});
  }
  return true;
}

ScriptedMouse::ScriptedMouse(std::string path, Console& console, Clock clock)
    : path_(std::move(path)), console_(console), clock_(clock ? std::move(clock) : SteadyMs) {}

bool ScriptedMouse::Open() {
  std::string text, error;
  if (!ReadWholeFile(path_, text, error)) {
    error = "cannot be read: " + error;
  } else if (ParseMouseScript(text, lines_, error)) {
    openedMs_ = clock_();
    next_ = 0;
    return true;
  }
  console_.Flush();
  std::fprintf(stderr, "%s: mouse script %s: %s\n", program_invocation_short_name,
               host::ShownName(path_).c_str(), error.c_str());
  ExitProgram(1);
}

PointerReading ScriptedMouse::Read() {
  const std::int64_t elapsedMs = clock_() - openedMs_;
  const std::int64_t lastMs = lines_.empty() ? 0 : lines_.back().timeMs;
  if (elapsedMs >= lastMs + kScriptEndHoldMs) {
    console_.WriteLine("mouse script ended");
    ExitProgram(1);
  }
  while (next_ < lines_.size() && lines_[next_].timeMs <= elapsedMs)
    ++next_;
  if (next_ == 0) return {kScreenWidth / 2, kScreenHeight / 2, 0};
  const MouseScriptLine& line = lines_[next_ - 1];
  return {line.x, line.y, line.buttons};
}

}  // namespace pc98
