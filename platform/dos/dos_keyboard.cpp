// Raw key input held across reads, with the terminal mode put back on every way out.
#include "platform/dos/dos_keyboard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/console.h"
#include "platform/dos/run_time.h"

namespace pc98 {
namespace {

// The mode to put back, and the descriptor it belongs to while the input is raw.
struct termios savedMode;
struct termios rawMode;
volatile sig_atomic_t rawFd = -1;
volatile sig_atomic_t outputTerminal = 0;  // standard output is a terminal
bool handlersInstalled = false;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnEndingSignal(int signal) {
  if (rawFd >= 0 && outputTerminal) {
    static const char kNormalVideo[] = "\x1b[0m";
    [[maybe_unused]] const ssize_t ignored =
        write(STDOUT_FILENO, kNormalVideo, sizeof kNormalVideo - 1);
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
  errno = savedErrno;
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
  const int fd = rawFd;
  if (fd < 0) return;
  rawFd = -1;
  tcsetattr(fd, TCSANOW, &savedMode);
}

DosKeyboard::DosKeyboard(std::FILE* input, Console& console)
    : input_(input), console_(console), terminal_(isatty(fileno(input)) == 1) {
  std::setvbuf(input_, nullptr, _IONBF, 0);
}

DosKeyboard::~DosKeyboard() {
  Release();
}

void DosKeyboard::Release() {
  if (terminal_) ReleaseKeyboard();
}

int DosKeyboard::ReadKey() {
  console_.Flush();
  if (terminal_) EnterRawMode(fileno(input_));
  int c;
  do {
    errno = 0;
    c = std::fgetc(input_);
    if (c == EOF && errno == EINTR) std::clearerr(input_);
  } while (c == EOF && errno == EINTR);
  if (c == EOF) {
    Release();
    if (console_.IsTerminal()) console_.Write("\x1b[0m");
    console_.WriteLine("input ended");
    ExitProgram(1);
  }
  if (c == '\n' || c == '\r') return Key::Return;
  return c;
}

}  // namespace pc98
