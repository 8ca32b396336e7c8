// The parallel printer interface: the handshake prnout does on its ports, the interface
// card's strobe and busy line, the pauses between passes, and a FIFO as the printer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/printer/printer_port.h"
#include "prnout/printer_protocol.h"
#include "tests/support/printer_stream.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;

// Every port access in order; the status port reads busy `busyReads` times first.
class PortTrace final : public pc98::IoPorts {
 public:
  struct Access {
    char direction;  // 'i' or 'o'
    std::uint16_t port;
    std::uint8_t value;
    friend bool operator==(const Access&, const Access&) = default;
  };

  explicit PortTrace(int busyReads) : busyReads_(busyReads) {}
  std::uint8_t In(std::uint16_t port) override {
    const std::uint8_t value = busyReads_-- > 0 ? 0xFB : 0x04;
    accesses.push_back({'i', port, value});
    return value;
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    accesses.push_back({'o', port, value});
  }

  std::vector<Access> accesses;

 private:
  int busyReads_;
};

void NoPause(unsigned) {}

TEST(PrinterHandshake, WaitsForReadyThenDataThenStrobeLowAndHigh) {
  PortTrace ports(2);
  prnout::PrinterProtocol printer(ports, NoPause);
  printer.SendPrinterByte(0x41);
  const std::vector<PortTrace::Access> expected = {{'i', 0x42, 0xFB}, {'i', 0x42, 0xFB},
                                                   {'i', 0x42, 0x04}, {'o', 0x40, 0x41},
                                                   {'o', 0x46, 0x0E}, {'o', 0x46, 0x0F}};
  EXPECT_EQ(ports.accesses, expected);

  ports.accesses.clear();
  printer.SendPrinterText("");
  EXPECT_TRUE(ports.accesses.empty()) << "an empty text sends nothing";
  printer.SendPrinterText("AB");
  ASSERT_EQ(ports.accesses.size(), 8u);
  EXPECT_EQ(ports.accesses[1], (PortTrace::Access{'o', 0x40, 'A'}));
  EXPECT_EQ(ports.accesses[5], (PortTrace::Access{'o', 0x40, 'B'}));
}

// A printer that is busy for a while after every byte it takes.
class SlowPrinter final : public pc98::PrinterSink {
 public:
  bool Ready() override { return busyPolls_-- <= 0; }
  void Take(std::uint8_t byte) override {
    if (busyPolls_ > 0) ++takenWhileBusy;
    bytes.push_back(byte);
    busyPolls_ = static_cast<int>(bytes.size() % 4);
  }
  std::vector<std::uint8_t> bytes;
  int takenWhileBusy = 0;

 private:
  int busyPolls_ = 3;
};

TEST(PrinterInterface, PassesEveryByteOnceOnTheFallingStrobeAndShowsBusy) {
  SlowPrinter sink;
  pc98::ParallelPrinterPort port(sink);
  prnout::PrinterProtocol printer(port, NoPause);
  printer.SendPrinterText("\033C6hello");
  EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), "\033C6hello");
  EXPECT_EQ(sink.takenWhileBusy, 0) << "the handshake waited for every byte";

  pc98::PrinterCapture capture;
  pc98::ParallelPrinterPort card(capture);
  card.Out(0x40, 0x55);
  EXPECT_EQ(card.In(0x40), 0x55) << "port A reads back";
  EXPECT_TRUE(capture.bytes.empty()) << "no strobe yet";
  card.Out(0x46, 0x0F);
  EXPECT_TRUE(capture.bytes.empty()) << "strobe already high";
  card.Out(0x46, 0x0E);
  card.Out(0x46, 0x0E);
  EXPECT_EQ(capture.bytes, std::vector<std::uint8_t>{0x55}) << "one byte per falling edge";
  card.Out(0x46, 0x0F);
  card.Out(0x46, 0x0C);  // port C bit 6 low: not the strobe
  card.Out(0x46, 0x82);  // a mode word, not a bit command
  card.Out(0x44, 0x00);  // another port
  EXPECT_EQ(capture.bytes.size(), 1u);
  EXPECT_EQ(card.In(0x42) & 0x04, 0x04) << "a ready printer";
  EXPECT_EQ(card.In(0x44), 0xFF);
}

// A run of bytes handed to the card at once ends as the byte-by-byte handshake ends: the
// same bytes taken (none for a strobe that was left low, whose first pulse does not fall),
// the data port holding the last byte, the strobe high, every byte waiting for the busy line.
TEST(PrinterInterface, ARunOfBytesIsTheSameAsItsHandshakes) {
  const std::string text = "\033J1280\x01\xFE\r";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (const bool strobeLeftLow : {false, true}) {
    SCOPED_TRACE(strobeLeftLow ? "strobe left low" : "strobe high");
    pc98::PrinterCapture one, run;
    pc98::ParallelPrinterPort byByte(one), atOnce(run);
    if (strobeLeftLow) {
      byByte.Out(0x46, 0x0E);
      atOnce.Out(0x46, 0x0E);
      one.bytes.clear();  // that edge took the data port's 0
      run.bytes.clear();
    }
    prnout::PrinterProtocol printer(byByte, NoPause);
    for (const char c : text)
      printer.SendPrinterByte(static_cast<std::uint8_t>(c));
    atOnce.StrobeBytes(bytes, text.size());
    EXPECT_EQ(run.bytes, one.bytes);
    EXPECT_EQ(one.bytes.size(), text.size() - (strobeLeftLow ? 1 : 0));
    EXPECT_EQ(atOnce.In(0x40), byByte.In(0x40));
    atOnce.Out(0x46, 0x0E);  // the strobe was high: this falls and takes the last byte again
    EXPECT_EQ(run.bytes.back(), static_cast<std::uint8_t>('\r'));
    EXPECT_EQ(run.bytes.size(), one.bytes.size() + 1);
  }
  SlowPrinter slow;
  pc98::ParallelPrinterPort card(slow);
  card.StrobeBytes(bytes, text.size());
  EXPECT_EQ(std::string(slow.bytes.begin(), slow.bytes.end()), text);
  EXPECT_EQ(slow.takenWhileBusy, 0) << "each byte waited for the busy line";
}

// Each pause comes where the printer's mechanics need it: after the set-up, after each
// colour selection, and before the line feed.
TEST(PrinterProtocolPauses, OneSecondAfterSetUpAndEachInkAndBeforeTheLineFeed) {
  pc98::PrinterCapture capture;
  pc98::ParallelPrinterPort port(capture);
  std::vector<std::pair<std::size_t, unsigned>> pauses;  // bytes sent so far, milliseconds
  prnout::PrinterProtocol printer(
      port, [&](unsigned ms) { pauses.emplace_back(capture.bytes.size(), ms); });
  printer.InitPrinter();
  const prnout::BandBuffer band{};
  printer.SendBand(band);
  const std::size_t pass = vantotest::kPassBytes;
  const std::vector<std::pair<std::size_t, unsigned>> expected = {{14, 1000},
                                                                  {14 + 3, 1000},
                                                                  {14 + pass + 3, 1000},
                                                                  {14 + 2 * pass + 3, 1000},
                                                                  {14 + 3 * pass + 3, 1000},
                                                                  {14 + 4 * pass, 1000}};
  EXPECT_EQ(pauses, expected);
  const std::string sent(capture.bytes.begin(), capture.bytes.end());
  EXPECT_EQ(sent, vantotest::kSetUpBytes + vantotest::Band(vantotest::EveryColumn(0, 0, 0)));
}

// prnout printing into a FIFO whose reader comes late and reads slowly: the printer is off
// line and then busy, and the program waits for it instead of losing bytes.
TEST(PrinterFifo, ASlowLateReaderGetsTheSameStreamAsAFile) {
  Sandbox sandbox;
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(320, 200, false, 12)));
  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "file.prn").string());
  ASSERT_EQ(sandbox.Run("prnout", {"PIC"}, "\n").exitCode, 0);
  const std::string expected = vantotest::ReadFile(sandbox.Dir() / "file.prn");
  ASSERT_EQ(expected.size(), 770064u);

  const std::filesystem::path fifo = sandbox.Dir() / "lpt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  sandbox.SetEnv("VANTO_PRINTER", fifo.string());
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char block[8192];
    while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd readable{fd, POLLIN, 0};
      if (poll(&readable, 1, 100) <= 0) continue;
      const ssize_t got = read(fd, block, sizeof block);
      if (got > 0) received.append(block, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    close(fd);
  });
  const ProcessResult run = sandbox.Run("prnout", {"PIC"}, "\n", 30000);
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the FIFO got other bytes than the file";
}

}  // namespace
