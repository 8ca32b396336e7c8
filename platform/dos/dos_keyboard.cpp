// Raw key input held across reads, escape sequences decoded, with the terminal mode and
// the normal screen put back on every way out.
#include "platform/dos/dos_keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/console/console.h"
#include "platform/console/machine_keyboard.h"
#include "platform/dos/run_time.h"

namespace pc98 {
namespace {

// The mode to put back, and the descriptor it belongs to while the input is raw.
struct termios savedMode;
struct termios rawMode;
volatile sig_atomic_t rawFd = -1;
volatile sig_atomic_t outputTerminal = 0;   // standard output is a terminal
volatile sig_atomic_t alternateScreen = 0;  // standard output shows the alternate screen
volatile sig_atomic_t screenChanged = 0;    // resized or continued since the last look
bool handlersInstalled = false;
bool screenHandlersInstalled = false;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

constexpr char kEnterAlternateScreen[] = "\x1b[?1049h";
// Normal video first, so that the shell's screen gets no reverse video.
constexpr char kLeaveAlternateScreen[] = "\x1b[0m\x1b[?1049l";

void WriteOut(const char* text, std::size_t length) {
  [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, text, length);
}

void LeaveAlternateScreen() {
  if (!alternateScreen) return;
  alternateScreen = 0;
  WriteOut(kLeaveAlternateScreen, sizeof kLeaveAlternateScreen - 1);
}

void OnEndingSignal(int signal) {
  if (rawFd >= 0 && outputTerminal) {
    static const char kNormalVideo[] = "\x1b[0m";
    WriteOut(kNormalVideo, sizeof kNormalVideo - 1);
  }
  ReleaseKeyboard();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

// Ctrl-Z: the shell gets its terminal mode back while the program is stopped, and the
// input is made raw again when it continues.
void OnSuspend(int) {
  const int savedErrno = errno;
  const int fd = rawFd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &savedMode);
  // The shell's own screen while the program is stopped.
  const bool onAlternateScreen = alternateScreen;
  LeaveAlternateScreen();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  // The signal is blocked while its handler runs: unblocked, the raise stops the program
  // here and now.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  action.sa_handler = OnSuspend;
  sigaction(SIGTSTP, &action, nullptr);
  if (fd >= 0 && rawFd == fd) tcsetattr(fd, TCSANOW, &rawMode);
  if (onAlternateScreen) {
    WriteOut(kEnterAlternateScreen, sizeof kEnterAlternateScreen - 1);
    alternateScreen = 1;
  }
  screenChanged = 1;
  errno = savedErrno;
}

void OnScreenChange(int) {
  screenChanged = 1;
}

void InstallHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // a signal the caller has us ignore stays so
    action.sa_handler = OnEndingSignal;
    sigaction(signal, &action, nullptr);
  }
  struct sigaction old {};
  sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler != SIG_IGN) {
    action.sa_handler = OnSuspend;
    sigaction(SIGTSTP, &action, nullptr);
  }
}

// Resizes and continuations interrupt a key wait: poll is never restarted after a handler.
// Everything else is (SA_RESTART), so that no write of the screen fails half-way.
void InstallScreenHandlers() {
  if (screenHandlersInstalled) return;
  screenHandlersInstalled = true;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnScreenChange;
  sigaction(SIGWINCH, &action, nullptr);
  sigaction(SIGCONT, &action, nullptr);
}

void EnterRawMode(int fd) {
  if (rawFd >= 0) return;
  if (tcgetattr(fd, &savedMode) != 0) return;
  rawMode = savedMode;
  // Signals stay on, so that Ctrl-C interrupts as usual; CR is not turned into LF.
  rawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  rawMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  rawMode.c_cc[VMIN] = 1;
  rawMode.c_cc[VTIME] = 0;
  InstallHandlers();
  outputTerminal = isatty(STDOUT_FILENO) == 1;
  rawFd = fd;
  // TCSANOW, not TCSAFLUSH: keys typed ahead are kept.
  tcsetattr(fd, TCSANOW, &rawMode);
}

}  // namespace

void ReleaseKeyboard() {
  LeaveAlternateScreen();
  const int fd = rawFd;
  if (fd < 0) return;
  rawFd = -1;
  tcsetattr(fd, TCSANOW, &savedMode);
}

int EscapeDecoder::Next(int timeoutMs) {
  if (pending_ != kNoByteYet) {
    const int byte = pending_;
    pending_ = kNoByteYet;
    return byte;
  }
  return next_(timeoutMs);
}

int EscapeDecoder::NextKey() {
  const int c = Next(-1);
  if (c != DosKey::Escape) return c;
  const int second = Next(kEscapeSequenceMs);
  if (second == kNoByteYet || second == EOF) return DosKey::Escape;
  if (second == '[') return ControlSequence();
  if (second == 'O') return SingleShift();
  if (second < 0x20 || second > 0x7E) {
    // ESC ESC, ESC CR...: the first ESC was the key; the second byte is a key of its own.
    pending_ = second;
    return DosKey::Escape;
  }
  return DosKey::Ignored;  // ESC and a character: a key with Alt held
}

// ESC [, parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, a final byte 40h-7Eh. Nothing
// is kept of it, so a sequence of any length is read to its end.
int EscapeDecoder::ControlSequence() {
  for (int count = 0;; ++count) {
    const int byte = Next(kEscapeSequenceMs);
    if (byte == kNoByteYet || byte == EOF) return DosKey::Ignored;
    if (byte >= 0x40 && byte <= 0x7E) {
      if (count == 0 && byte == '[') {
        // The Linux console's function keys: ESC [ [ and one letter.
        const int letter = Next(kEscapeSequenceMs);
        if (letter < 0x40 || letter > 0x7E) pending_ = letter == EOF ? kNoByteYet : letter;
        return DosKey::Ignored;
      }
      if (byte == 'A') return '8';
      if (byte == 'B') return '2';
      return DosKey::Ignored;
    }
    if (byte < 0x20 || byte > 0x3F) {
      // No byte of a sequence: it ended before its final byte, and this one is a key.
      pending_ = byte;
      return DosKey::Ignored;
    }
  }
}

// ESC O and one byte: the cursor keys in application mode, and the keypad.
int EscapeDecoder::SingleShift() {
  const int byte = Next(kEscapeSequenceMs);
  if (byte == kNoByteYet || byte == EOF) return DosKey::Ignored;  // Alt and "O"
  if (byte == 'A') return '8';
  if (byte == 'B') return '2';
  if (byte == 'M') return '\r';
  if (byte == 'X') return '=';
  if (byte >= 'p' && byte <= 'y') return '0' + (byte - 'p');
  if (byte >= 'j' && byte <= 'o') return "*+,-./"[byte - 'j'];
  if (byte < 0x20 || byte > 0x7E) pending_ = byte;
  return DosKey::Ignored;
}

DosKeyboard::DosKeyboard(std::FILE* input, Console& console)
    : input_(input),
      console_(console),
      terminal_(isatty(fileno(input)) == 1),
      decoder_([this](int timeoutMs) { return ReadInputByte(timeoutMs); }) {
  std::setvbuf(input_, nullptr, _IONBF, 0);
}

DosKeyboard::~DosKeyboard() {
  Release();
}

void DosKeyboard::Release() {
  console_.Flush();
  if (terminal_ || alternateScreen) ReleaseKeyboard();
}

void DosKeyboard::WatchScreenChanges() {
  watchScreen_ = true;
  InstallScreenHandlers();
}

void DosKeyboard::EnterAlternateScreen() {
  if (!console_.IsTerminal() || alternateScreen) return;
  InstallHandlers();
  outputTerminal = 1;
  console_.Flush();
  WriteOut(kEnterAlternateScreen, sizeof kEnterAlternateScreen - 1);
  alternateScreen = 1;
}

int DosKeyboard::ReadInputByte(int timeoutMs) {
  // The input is unbuffered (see the constructor): its descriptor holds every byte not read.
  const int fd = fileno(input_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (timeoutMs < 0 && watchScreen_ && screenChanged) {
      screenChanged = 0;
      return DosKey::ScreenChanged;
    }
    // Keys typed into the monitor window come beside the terminal's: the terminal is polled
    // in short spells while a key is waited for.
    if (timeoutMs < 0 && terminal_ && MonitorKeysAttached()) {
      const TerminalLook look = LookAtTerminal(fd);
      if (look.found == TerminalLook::Found::MonitorKey) return look.key;
      if (look.found == TerminalLook::Found::Failure) return EOF;
      if (look.found == TerminalLook::Found::Nothing) continue;  // a signal is looked at above
    } else {
      int waitMs = -1;
      if (timeoutMs >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      }
      struct pollfd ready {
        fd, POLLIN, 0
      };
      const int polled = poll(&ready, 1, waitMs);
      if (polled < 0 && errno != EINTR) return EOF;
      if (polled < 0) continue;  // a signal: looked at above, or the time is counted on
      if (polled == 0) return kNoByteYet;
    }
    unsigned char byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return EOF;
    if (errno != EINTR && errno != EAGAIN) return EOF;
  }
}

int DosKeyboard::ReadKey() {
  console_.Flush();
  if (terminal_) EnterRawMode(fileno(input_));
  const WaitNote note(WaitKind::Key);
  const int key = decoder_.NextKey();
  if (key == EOF) {
    Release();
    if (console_.IsTerminal()) console_.Write("\x1b[0m");
    console_.EnsureLineStart();
    console_.WriteLine("input ended");
    ExitProgram(1);
  }
  if (key == '\n' || key == '\r') return Key::Return;
  return key;
}

}  // namespace pc98
