// Xvfb started in the background; the display number is read from the pipe given as
// -displayfd.
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/process.h"

namespace vantotest {
namespace {

// The server writes the number and a line end once it accepts connections.
constexpr int kStartTimeoutMs = 15000;

}  // namespace

// Starts an Xvfb server and learns its display number. Start ends any earlier server, passes the
// pipe's write end on as descriptor 3, and reads digits up to the line end, which becomes a name
// such as ":99". Every failure returns false with the reason in why.
bool VirtualDisplay::Start(const std::filesystem::path& dir, std::string& why,
                           const std::string& screen) {
  Stop();
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) {
    why = "Xvfb is not installed (Debian package xvfb)";
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    why = "no pipe for -displayfd";
    return false;
  }
  const std::filesystem::path log = dir / "xvfb.log";
  const bool started =
      server_.Start(xvfb, {"-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, {}, log,
                    {.descriptor3 = fds[1]});
  // With this copy left open, a server that died early would not show as end of file, and the loop
  // would wait out the whole timeout.
  close(fds[1]);
  if (!started) {
    close(fds[0]);
    why = "cannot start Xvfb";
    return false;
  }
  std::string number;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (char c = 0; c != '\n';) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    if (read(fds[0], &c, 1) != 1) break;  // the server ended
    if (c != '\n') number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    Stop();
    why = "Xvfb did not start: " + ReadFile(log);
    return false;
  }
  name_ = ":" + number;
  return true;
}

void VirtualDisplay::Stop() {
  // A server that outlasts SIGTERM for five seconds makes Stop return -1 and is then killed. With
  // no process started, Pid is 0 and nothing is signalled.
  if (server_.Pid() > 0 && server_.Stop(SIGTERM, 5000) < 0) server_.Stop(SIGKILL, 5000);
  name_.clear();
}

}  // namespace vantotest
