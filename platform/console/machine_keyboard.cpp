// Waiting on a terminal and on the machine's key buffer at once: the terminal is polled
// with a short timeout, so the keys of the monitor are taken within a few milliseconds.
#include "platform/console/machine_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace pc98 {
namespace {

MachineState* gMachine = nullptr;
std::array<char, 16> gProgram{};

template <typename T>
std::atomic_ref<T> Shared(T& field) {
  return std::atomic_ref<T>(field);
}

// A key of the monitor, or -1 when none is there.
int TakeMonitorKey(MachineState& state) {
  KeyBuffer& buffer = state.keyBuffer;
  std::uint32_t taken = Shared(buffer.taken).load(std::memory_order_acquire);
  for (;;) {
    const std::uint32_t written = Shared(buffer.written).load(std::memory_order_acquire);
    if (written == taken) return -1;
    // A monitor that wrote nonsense into the counts loses its keys, not the program.
    if (written - taken > kKeyBufferSize) {
      Shared(buffer.taken).store(written);
      return -1;
    }
    const std::uint8_t key = buffer.keys[taken % kKeyBufferSize];
    if (Shared(buffer.taken).compare_exchange_weak(taken, taken + 1)) return key;
  }
}

int ReadByte(std::FILE* input) {
  int c;
  do {
    errno = 0;
    c = std::fgetc(input);
    if (c == EOF && errno == EINTR) std::clearerr(input);
  } while (c == EOF && errno == EINTR);
  return c;
}

}  // namespace

bool MonitorKeysAttached() {
  return gMachine != nullptr;
}

void UseMachineKeyboard(MachineState* state, std::string_view program) {
  gMachine = state;
  gProgram.fill('\0');
  std::copy_n(program.begin(), std::min(program.size(), gProgram.size() - 1), gProgram.begin());
}

WaitNote::WaitNote(WaitKind kind) : previous_(WaitKind::None) {
  if (gMachine == nullptr) return;
  InputWait& wait = gMachine->wait;
  const std::int32_t mine = getpid();
  if (Shared(wait.pid).load() == mine) previous_ = Shared(wait.kind).load();
  wait.program = gProgram;
  // Keys typed into the monitor are read only beside a terminal (InputBytes).
  Shared(wait.takesKeys).store(isatty(STDIN_FILENO) == 1 ? 1 : 0);
  Shared(wait.kind).store(kind);
  Shared(wait.pid).store(mine);
  noted_ = true;
}

WaitNote::~WaitNote() {
  if (!noted_ || gMachine == nullptr) return;
  InputWait& wait = gMachine->wait;
  std::int32_t mine = getpid();
  if (Shared(wait.pid).load() != mine) return;  // a child's note now
  Shared(wait.kind).store(previous_);
  if (previous_ == WaitKind::None) Shared(wait.pid).compare_exchange_strong(mine, 0);
}

TerminalLook LookAtTerminal(int fd) {
  using Found = TerminalLook::Found;
  if (gMachine != nullptr) {
    if (const int key = TakeMonitorKey(*gMachine); key >= 0) return {Found::MonitorKey, key};
  }
  pollfd ready{fd, POLLIN, 0};
  const int polled = poll(&ready, 1, kMonitorKeyPollMs);
  if (polled > 0) return {Found::Byte};
  if (polled < 0 && errno != EINTR) return {Found::Failure};
  return {Found::Nothing};
}

InputBytes::InputBytes(std::FILE* input)
    : input_(input), terminal_(input != nullptr && isatty(fileno(input)) == 1) {}

InputByte InputBytes::Next() {
  if (input_ == nullptr) return {EOF, false};
  if (gMachine == nullptr || !terminal_) return {ReadByte(input_), false};
  for (;;) {
    const TerminalLook look = LookAtTerminal(fileno(input_));
    if (look.found == TerminalLook::Found::MonitorKey) return {look.key, true};
    // A byte, or a terminal that cannot be waited on: the read tells which.
    if (look.found != TerminalLook::Found::Nothing) return {ReadByte(input_), false};
  }
}

}  // namespace pc98
