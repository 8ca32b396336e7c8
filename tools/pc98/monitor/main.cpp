// pc98-monitor: a desktop window that shows a machine's display page live and, while it
// runs, serves as that machine's mouse.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include "platform/machine/machine_file.h"
#include "platform/suite_version.h"
#include "tools/pc98/monitor/monitor_window.h"

namespace {

constexpr const char* kUsage =
    "Usage: pc98-monitor [--machine PATH]\n"
    "Shows the display page of the machine file live in a window (scaled by whole factors)\n"
    "and, while it runs, serves as the machine's mouse.\n"
    "\n"
    "Options:\n"
    "      --machine PATH  the machine file (default: VANTO_MACHINE, else the per-user file)\n"
    "  -h, --help          this text\n"
    "      --version       the version\n";

// A live monitor advances its beat every quarter second; one that has not moved in this
// long is gone, whatever process now has its pid.
constexpr auto kBeatWait = std::chrono::milliseconds(800);

volatile std::sig_atomic_t gStopRequested = 0;
void RequestStop(int) {
  gStopRequested = 1;
}

// The machine whose monitorPid this process holds, released at every way out.
pc98::MachineState* gHeld = nullptr;

void Release() {
  if (gHeld == nullptr) return;
  std::int32_t mine = getpid();
  std::atomic_ref<std::int32_t>(gHeld->monitorPid).compare_exchange_strong(mine, 0);
  gHeld = nullptr;
}

bool ProcessExists(std::int32_t pid) {
  return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Takes the machine unless a live monitor holds it; `holder` is that monitor's pid.
bool Hold(pc98::MachineState& state, std::int32_t& holder) {
  std::atomic_ref<std::int32_t> monitorPid(state.monitorPid);
  const std::int32_t mine = getpid();
  std::int32_t seen = monitorPid.load();
  if (ProcessExists(seen) && seen != mine) {
    std::atomic_ref<std::uint32_t> beat(state.monitorBeat);
    const std::uint32_t before = beat.load();
    std::this_thread::sleep_for(kBeatWait);
    if (beat.load() != before || monitorPid.load() != seen) {
      holder = monitorPid.load();
      return false;
    }
  }
  // Exchanged only from the value judged dead or absent: of two monitors starting at once,
  // one wins.
  if (!monitorPid.compare_exchange_strong(seen, mine)) {
    holder = seen;
    return false;
  }
  gHeld = &state;
  std::atomic_ref<std::uint32_t>(state.monitorBeat).fetch_add(1);
  return true;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt reports a display it cannot open as a fatal message, which would abort; the monitor
// ends with one line instead. Its warnings until then only explain that line.
bool gStarting = true;
std::string gFirstStartWarning;

void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const std::string text = message.toLocal8Bit().toStdString();
  if (type == QtFatalMsg) {
    if (gStarting) {
      std::fprintf(stderr, "pc98-monitor: cannot open the desktop display%s%s\n",
                   gFirstStartWarning.empty() ? "" : ": ", gFirstStartWarning.c_str());
    } else {
      std::fprintf(stderr, "pc98-monitor: %s\n", text.c_str());
    }
    Release();
    _exit(1);
  }
  if (gStarting) {
    if (gFirstStartWarning.empty()) gFirstStartWarning = text.substr(0, text.find('\n'));
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Leak checking in sanitizer builds: libdbus, which Qt loads to reach the desktop's services,
// and libfontconfig, which Qt uses for the strip's numbers, keep some of their allocations
// until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so.1\n";
}
#endif

int main(int argc, char** argv) {
  std::string machinePath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      pc98::PrintVersion("pc98-monitor");
      return 0;
    }
    if (arg == "--machine" && i + 1 < argc) {
      machinePath = argv[++i];
    } else if (arg.starts_with("--machine=") && arg.size() > 10) {
      machinePath = std::string(arg.substr(10));
    } else {
      std::fprintf(stderr, "pc98-monitor: %s %s\n",
                   arg == "--machine" ? "missing path after" : "unknown argument", argv[i]);
      std::fputs(kUsage, stderr);
      return 1;
    }
  }
  if (machinePath.empty()) machinePath = pc98::MachineFilePath();

  pc98::MachineFile machine;
  std::string error;
  if (!machine.Open(machinePath, error)) {
    std::fprintf(stderr, "pc98-monitor: %s\n", error.c_str());
    return 1;
  }
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    std::fputs("pc98-monitor: no desktop display (DISPLAY and WAYLAND_DISPLAY are not set)\n",
               stderr);
    return 1;
  }

  struct sigaction stop {};
  stop.sa_handler = RequestStop;
  sigemptyset(&stop.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &stop, nullptr);

  qInstallMessageHandler(OnQtMessage);
  int qtArgc = 1;  // the options above are the monitor's; Qt gets none
  QApplication app(qtArgc, argv);
  gStarting = false;

  std::int32_t holder = 0;
  if (!Hold(machine.State(), holder)) {
    std::fprintf(stderr, "pc98-monitor: a monitor of this machine runs already (process %d): %s\n",
                 static_cast<int>(holder), machinePath.c_str());
    return 1;
  }
  // Qt ends the process with exit() when the display connection breaks.
  std::atexit(Release);

  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, &app, [&app] {
    if (gStopRequested) app.quit();
  });
  stopWatch.start(50);

  MonitorWindow window(machine.State(), machinePath);
  window.show();
  const int status = app.exec();
  Release();
  return status;
}
