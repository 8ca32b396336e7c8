// Mouse scripts: the line format, read as a stream, and playing the lines in real time.
#include "platform/mouse/scripted_mouse.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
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
constexpr std::size_t kShownBytes = 60;           // of a bad line in its message
constexpr std::size_t kReadBytes = 64 * 1024;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Quoted(const std::string& shown) {
  // Take keeps up to 61 bytes, one more than is shown, so a size over 60 means that the line was
  // cut and gets the dots.
  if (shown.size() > kShownBytes) return "\"" + shown.substr(0, kShownBytes) + "...\"";
  return "\"" + shown + "\"";
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// A CR is held back until the next byte or the line's end decides what it is. The flag outlasts
// the call, so a CR at the end of one buffer and a line feed at the start of the next still make
// one line end.
void MouseScriptParser::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  lineStarted_ = true;
  for (const char byte : bytes) {
    // One CR just before the line feed is part of the line end; any other is a byte of
    // the line.
    if (pendingReturn_) {
      pendingReturn_ = false;
      Take('\r');
    }
    if (byte == '\r') {
      pendingReturn_ = true;
    } else {
      Take(byte);
    }
  }
}

host::Status MouseScriptParser::Finish(std::optional<MouseScriptLine>& line) {
  line.reset();
  if (!lineStarted_) return {};
  return EndLine(line);
}

// Builds the fields byte by byte, since a line may be split over several calls of Feed. A field is
// counted at its first byte and ended by a blank or '#', even with no blank between: "5 1 2 3#x"
// has four good fields. Bad fields are only marked here; EndLine refuses them.
void MouseScriptParser::Take(char byte) {
  if (shown_.size() <= kShownBytes) shown_ += byte;
  if (inComment_) return;
  if (byte == '#') {
    inField_ = false;
    inComment_ = true;
    return;
  }
  if (IsBlank(byte)) {
    inField_ = false;
    return;
  }
  if (!inField_) {
    inField_ = true;
    ++fieldCount_;
    // EndLine leaves the fields as they are, so each is cleared when it starts. From the fifth on
    // they are only counted, which is enough to refuse the line.
    if (fieldCount_ <= 4) fields_[fieldCount_ - 1] = Field{};
  }
  if (fieldCount_ > 4) return;
  Field& field = fields_[fieldCount_ - 1];
  static constexpr std::int64_t kLimits[4] = {kMaxTimeMs, kMaxCoordinate, kMaxCoordinate, 3};
  if (field.bad) return;
  if (field.digits == 0 && !field.signSeen && (byte == '-' || byte == '+')) {
    field.signSeen = true;
    field.negative = byte == '-';
  } else if (byte >= '0' && byte <= '9') {
    ++field.digits;
    field.value = field.value * 10 + (byte - '0');
    // The limit holds for the size without its sign, so X may go down to -1000000. A buttons field
    // "12" turns bad at its second digit, 12 being over 3.
    if (field.value > kLimits[fieldCount_ - 1]) field.bad = true;
  } else {
    field.bad = true;
  }
}

host::Status MouseScriptParser::EndLine(std::optional<MouseScriptLine>& line) {
  line.reset();
  ++number_;
  pendingReturn_ = false;
  inField_ = false;
  const int count = fieldCount_;
  // The next line starts afresh; the bytes kept for messages keep their room, so that a
  // long script makes no allocation a line.
  struct NextLine {
    // The destructor runs on every return, after the returned message has been built, so a refusal
    // can still quote shown_.
    MouseScriptParser& parser;
    ~NextLine() {
      parser.shown_.clear();
      parser.fieldCount_ = 0;
      parser.inComment_ = false;
      parser.lineStarted_ = false;
    }
  } next{*this};
  const std::string& shown = shown_;
  if (count == 0) return {};

  const auto where = [this] { return "line " + std::to_string(number_) + ": "; };
  bool wellFormed = count == 4;
  std::int64_t values[4] = {};
  for (int i = 0; wellFormed && i < 4; ++i) {
    wellFormed = !fields_[i].bad && fields_[i].digits > 0;
    values[i] = fields_[i].negative ? -fields_[i].value : fields_[i].value;
  }
  if (!wellFormed) {
    return host::Refuse(where() +
                        "expected \"T X Y B\" (milliseconds, column, row, buttons 0-3), found " +
                        Quoted(shown));
  }
  const std::int64_t t = values[0], x = values[1], y = values[2], b = values[3];
  // Only T and B must not be negative; X and Y are clamped below, so a column of -5 becomes 0. B
  // over 3 was already marked bad by Take.
  if (t < 0 || b < 0) {
    return host::Refuse(where() + (t < 0 ? "the time " : "the buttons ") +
                        "cannot be negative: " + Quoted(shown));
  }
  // Equal times pass; Read then goes through both lines at once and the later one holds.
  if (haveLast_ && t < lastMs_) {
    return host::Refuse(where() + "the time " + std::to_string(t) +
                        " is before the previous line's " + std::to_string(lastMs_));
  }
  haveLast_ = true;
  lastMs_ = t;
  line = MouseScriptLine{
      t, static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, kScreenWidth - 1)),
      static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, kScreenHeight - 1)),
      static_cast<std::uint16_t>(b)};
  return {};
}

// Splits at the line feeds, which Feed must not be given; what follows the last one goes through
// Finish. The first refusal drops the lines gathered so far.
host::Result<std::vector<MouseScriptLine>> ParseMouseScript(std::string_view text) {
  MouseScriptParser parser;
  std::vector<MouseScriptLine> lines;
  std::optional<MouseScriptLine> line;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    parser.Feed(text.substr(0, end));
    text.remove_prefix(end + 1);
    if (host::Status status = parser.EndLine(line); !status) return status;
    if (line) lines.push_back(*line);
  }
  parser.Feed(text);
  if (host::Status status = parser.Finish(line); !status) return status;
  if (line) lines.push_back(*line);
  return lines;
}

ScriptedMouse::ScriptedMouse(std::string path, Console& console, Clock clock)
    : path_(std::move(path)), console_(console), clock_(clock ? std::move(clock) : SteadyMs) {}

ScriptedMouse::~ScriptedMouse() {
  if (fd_ >= 0) close(fd_);
}

host::Status ScriptedMouse::Rewind() {
  // A fresh parser restarts the line numbers and forgets the last time; otherwise the second pass
  // would refuse a first line at 0 after a last one at 5000.
  parser_ = MouseScriptParser{};
  bufferAt_ = bufferEnd_ = 0;
  ended_ = false;
  heldNext_ = 0;
  if (fd_ >= 0) {
    if (seekable_ && lseek(fd_, 0, SEEK_SET) == 0) return {};
    close(fd_);
    fd_ = -1;
  }
  // Opened without blocking so that a FIFO with no writer cannot hang the open: it reads as
  // an empty script. Reads block as usual from here on.
  fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return host::Refuse(std::string("cannot be read: ") + std::strerror(errno));
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  struct stat info {};
  seekable_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  return {};
}

// Gives a line, nothing at the end, or a refusal. The place in the buffer and the half-read line
// in the parser last between calls, so each call goes on where the one before stopped.
host::Result<std::optional<MouseScriptLine>> ScriptedMouse::NextLine() {
  using Next = std::optional<MouseScriptLine>;
  if (held_) {
    if (heldNext_ < held_->size()) return Next((*held_)[heldNext_++]);
    return Next();
  }
  buffer_.resize(kReadBytes);
  std::optional<MouseScriptLine> line;
  while (!ended_) {
    while (bufferAt_ < bufferEnd_) {
      const char* start = buffer_.data() + bufferAt_;
      const auto* feed = static_cast<const char*>(std::memchr(start, '\n', bufferEnd_ - bufferAt_));
      const std::size_t length =
          feed != nullptr ? static_cast<std::size_t>(feed - start) : bufferEnd_ - bufferAt_;
      parser_.Feed(std::string_view(start, length));
      bufferAt_ += length;
      if (feed == nullptr) break;
      ++bufferAt_;
      if (host::Status status = parser_.EndLine(line); !status) return status;
      if (line) return line;
    }
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return host::Refuse(std::string("cannot be read: ") + std::strerror(errno));
    }
    bufferAt_ = 0;
    bufferEnd_ = static_cast<std::size_t>(got);
    if (got == 0) {
      ended_ = true;
      if (host::Status status = parser_.Finish(line); !status) return status;
      return line;
    }
  }
  return Next();
}

bool ScriptedMouse::Open() {
  // NextLine serves held lines before it looks at the file, so those of an earlier reset must go
  // first.
  held_.reset();
  if (host::Status opened = Rewind(); !opened) Refuse(opened.Message());
  // The checking pass: every line is read and checked, none kept, unless the script cannot
  // be read a second time.
  std::vector<MouseScriptLine> lines;
  lastMs_ = 0;
  for (;;) {
    const host::Result<std::optional<MouseScriptLine>> line = NextLine();
    if (!line) Refuse(line.Message());
    if (!*line) break;
    lastMs_ = (*line)->timeMs;
    if (!seekable_) lines.push_back(**line);
  }
  if (seekable_) {
    if (host::Status rewound = Rewind(); !rewound) Refuse(rewound.Message());
  } else {
    // Set only after the checking pass, because from here on NextLine reads from it instead of the
    // file.
    held_ = std::move(lines);
    heldNext_ = 0;
  }
  current_.reset();
  const host::Result<std::optional<MouseScriptLine>> first = NextLine();
  if (!first) Refuse(first.Message());
  upcoming_ = *first;
  // Taken last, so that the time spent on checking the script does not count as playing time.
  openedMs_ = clock_();
  return true;
}

PointerReading ScriptedMouse::Read() {
  const std::int64_t elapsedMs = clock_() - openedMs_;
  if (elapsedMs >= lastMs_ + kScriptEndHoldMs) {
    console_.WriteLine("mouse script ended");
    ExitProgram(1);
  }
  // Catches up with the lines whose time has come since the last query: with lines at 0, 10 and 20
  // ms, a first query at 15 makes the second current and leaves the third upcoming. Only the last
  // one reached is reported.
  while (upcoming_ && upcoming_->timeMs <= elapsedMs) {
    current_ = upcoming_;
    // The file was checked when it was opened; one changed since is refused as it plays.
    const host::Result<std::optional<MouseScriptLine>> next = NextLine();
    if (!next) Refuse(next.Message());
    upcoming_ = *next;
  }
  if (!current_) return {kScreenWidth / 2, kScreenHeight / 2, 0};
  return {current_->x, current_->y, current_->buttons};
}

// Must not return: the callers use their result right after it without another check.
void ScriptedMouse::Refuse(const std::string& error) {
  console_.Flush();
  std::fprintf(stderr, "%s: mouse script %s: %s\n", program_invocation_short_name,
               host::ShownName(path_).c_str(), host::ShownName(error).c_str());
  ExitProgram(1);
}

}  // namespace pc98
