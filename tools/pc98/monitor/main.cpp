// pc98-monitor: a desktop window that shows a machine's display page live and, while it
// runs, serves as that machine's mouse.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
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

#include "lib/png/png_writer.h"
#include "platform/host/desktop_display.h"
#include "platform/host/output_file.h"
#include "platform/host/shown_name.h"
#include "platform/machine/machine_file.h"
#include "platform/suite_version.h"
#include "tools/pc98/monitor/machine_link.h"
#include "tools/pc98/monitor/monitor_window.h"
#include "tools/pc98/monitor/screen_image.h"

using pc98tool::MachineLink;
using pc98tool::MonitorWindow;
using pc98tool::PaintPage;
using pc98tool::PaintText;

namespace {

constexpr const char* kUsage =
    "Usage: pc98-monitor [--machine PATH]\n"
    "Shows the display page of the machine file live in a window (scaled by whole factors)\n"
    "and, while it runs, serves as the machine's mouse.\n"
    "\n"
    "Options:\n"
    "      --machine PATH  the machine file (default: VANTO_MACHINE, else the per-user file)\n"
    "      --shot-with-text OUT.png\n"
    "                      write what the window shows (page and text screen, 640x400);\n"
    "                      OUT.png of - is standard output\n"
    "  -h, --help          this text\n"
    "      --version       the version\n"
    "Ctrl+T in the window hides and shows the text screen.\n";

volatile std::sig_atomic_t gStopRequested = 0;
void RequestStop(int) {
  gStopRequested = 1;
}

// The machine this process holds as its monitor, given back at every way out.
MachineLink* gLink = nullptr;

void Release() {
  if (gLink != nullptr) gLink->Close();
  gLink = nullptr;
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

namespace {

// Writes the picture the window shows, without a window: the page and the text screen.
int WriteShotWithText(int argc, char** argv, const std::string& machinePath,
                      const std::string& outPath) {
  pc98::MachineFile machine;
  if (const host::Status opened = machine.Open(machinePath); !opened) {
    std::fprintf(stderr, "pc98-monitor: %s\n", opened.Message().c_str());
    return 1;
  }
  // Fonts need an application; no display is needed for this. Qt's remarks about the
  // desktop (no runtime directory, say) do not concern a picture.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg) {
      std::fprintf(stderr, "pc98-monitor: %s\n", message.toLocal8Bit().constData());
    }
  });
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  (void)argc;
  const pc98::MachineState& state = machine.State();
  QImage picture(pc98::kScreenWidth, pc98::kScreenHeight, QImage::Format_RGB32);
  PaintPage(state.pages[state.displayPage & 1], state.palette, state.graphicsOn != 0, picture);
  PaintText(state.text, picture);
  // Written by the suite's PNG writer as every output of the suite is: nothing half-written
  // under the target's name, a device or FIFO written into, a link written through; "-" is
  // standard output.
  vanto::PngPicture png;
  png.width = pc98::kScreenWidth;
  png.height = pc98::kScreenHeight;
  png.colour = vanto::PngColour::Rgb;
  png.fillRow = [&picture](int y, std::uint8_t* row) {
    const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < pc98::kScreenWidth; ++x) {
      *row++ = static_cast<std::uint8_t>(qRed(pixels[x]));
      *row++ = static_cast<std::uint8_t>(qGreen(pixels[x]));
      *row++ = static_cast<std::uint8_t>(qBlue(pixels[x]));
    }
  };
  host::Status written;
  if (outPath == "-") {
    written = vanto::WritePng(stdout, png);
    if (written && std::fflush(stdout) != 0) written = host::Refuse(std::strerror(errno));
    if (!written)
      written = host::Refuse("cannot write the PNG to standard output: " + written.Message());
  } else {
    written = vanto::WritePngFile(outPath, png);
  }
  if (!written) {
    std::fprintf(stderr, "pc98-monitor: %s\n", written.Message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string machinePath, shotPath;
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
    } else if (arg == "--shot-with-text" && i + 1 < argc) {
      shotPath = argv[++i];
    } else {
      std::fprintf(stderr, "pc98-monitor: %s %s\n",
                   arg == "--machine" || arg == "--shot-with-text" ? "missing path after"
                                                                   : "unknown argument",
                   argv[i]);
      std::fputs(kUsage, stderr);
      return 1;
    }
  }
  if (machinePath.empty()) machinePath = pc98::MachineFilePath();
  if (!shotPath.empty()) {
    host::FailWritesPastTheSizeLimit();
    return WriteShotWithText(argc, argv, machinePath, shotPath);
  }

  // The program that started this monitor reads its first words on a pipe and then closes
  // it; what is written later is lost, and must not end the monitor.
  std::signal(SIGPIPE, SIG_IGN);

  MachineLink link(machinePath);
  {
    // The file is checked before the display, so that a foreign file is the message.
    pc98::MachineFile machine;
    if (const host::Status opened = machine.Open(machinePath); !opened) {
      std::fprintf(stderr, "pc98-monitor: %s\n", opened.Message().c_str());
      return 1;
    }
  }
  if (!host::QtPlatformAvailable(argc, argv)) {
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

  std::string error;
  if (!link.Open(true, error)) {
    std::fprintf(stderr, "pc98-monitor: %s\n", error.c_str());
    return 1;
  }
  gLink = &link;
  // Qt ends the process with exit() when the display connection breaks.
  std::atexit(Release);

  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, &app, [&app] {
    if (gStopRequested) app.quit();
  });
  stopWatch.start(50);

  MonitorWindow window(link);
  window.show();
  const int status = app.exec();
  Release();
  return status;
}
