// Keys as DOS function 08h reads them: one character, without echo, waited for. On a
// terminal the input stays raw from the first key read until the keyboard is released, so
// that keys typed while the screen is being drawn are neither echoed nor lost; the mode is
// put back at release, at exit, on an interrupt or suspension, and before a child starts.
//
// Two layers: the bytes of the input (ReadInputByte), and above them the escape decoding
// (EscapeDecoder), which reads the sequences a terminal sends for its arrow and keypad keys
// as the keys of the old keyboard, and every other sequence as one key of no meaning.
#pragma once

#include <cstdio>
#include <functional>

namespace pc98 {

class Console;

// Key codes beyond the characters (0-255) that ReadKey returns.
namespace DosKey {
inline constexpr int Escape = 0x1B;
inline constexpr int Ignored = 0x100;        // an escape sequence that stands for no DOS key
inline constexpr int ScreenChanged = 0x101;  // resized, or continued after a stop: draw again
}  // namespace DosKey

// What a byte read gives besides a byte (0-255): the end of input is EOF.
inline constexpr int kNoByteYet = -2;  // nothing came within the time asked for

// How long the rest of an escape sequence may take to come: a terminal sends a sequence in
// one write, so an ESC with nothing after it for this long is the ESC key itself.
inline constexpr int kEscapeSequenceMs = 100;

// The escape layer over any byte source. `next(timeoutMs)` gives the next byte, kNoByteYet
// once `timeoutMs` passed without one (a negative timeout waits for ever), EOF, or any key
// code to hand on as it is (DosKey::ScreenChanged).
//   ESC [ ... A and ESC O A (cursor up, in either cursor-key mode)  -> "8"
//   ESC [ ... B and ESC O B (cursor down)                          -> "2"
//   ESC O M (keypad Enter)                                         -> CR (13)
//   ESC O p..y, ESC O j..o, ESC O X (keypad in application mode)   -> "0".."9", "*+,-./", "="
//   ESC alone                                                      -> DosKey::Escape
//   any other sequence (CSI to its final byte, SS3 and one byte,
//   ESC and one byte)                                              -> DosKey::Ignored
class EscapeDecoder {
 public:
  using ByteSource = std::function<int(int timeoutMs)>;
  explicit EscapeDecoder(ByteSource next) : next_(std::move(next)) {}
  // The next key, EOF at the end of input.
  int NextKey();

 private:
  int Next(int timeoutMs);
  int ControlSequence();
  int SingleShift();

  ByteSource next_;
  int pending_ = kNoByteYet;  // a byte that ended a sequence it was no part of
};

class DosKeyboard {
 public:
  // Reads from `input` (owned by the caller), reports the end of input on `console`.
  // `input` is made unbuffered, so that the keys this program does not read stay for the
  // programs it starts, as in a shared keyboard buffer: construct it before the first read
  // of `input`.
  DosKeyboard(std::FILE* input, Console& console);
  ~DosKeyboard();
  DosKeyboard(const DosKeyboard&) = delete;
  DosKeyboard& operator=(const DosKeyboard&) = delete;

  // Whether the input is a terminal (not a pipe or file).
  bool IsTerminal() const { return terminal_; }

  // The next key; 13 (Return) for CR and LF alike, escape sequences decoded as above. At
  // the end of input the program ends with the line "input ended" (on a line of its own)
  // and exit code 1.
  int ReadKey();

  // From now on ReadKey returns DosKey::ScreenChanged when the terminal was resized
  // (SIGWINCH) or the program continued after a stop (SIGCONT), so that the screen can be
  // drawn again.
  void WatchScreenChanges();

  // When the console is a terminal: switches it to its alternate screen, which is left
  // again (normal video first) at Release, before a child starts, at exit, on an interrupt,
  // termination or hang-up, and while the program is stopped (re-entered when it continues).
  void EnterAlternateScreen();

  // Puts the terminal back into the mode it had and leaves the alternate screen; the next
  // ReadKey makes the input raw again.
  void Release();

 private:
  // The byte layer: the next byte of the input, waiting at most `timeoutMs` (for ever when
  // negative).
  int ReadInputByte(int timeoutMs);

  std::FILE* input_;
  Console& console_;
  bool terminal_;
  bool watchScreen_ = false;
  EscapeDecoder decoder_;
};

// Puts back the terminal mode that a DosKeyboard changed, if any, and leaves the alternate
// screen. Safe in a signal handler; the program starter calls it before every child.
void ReleaseKeyboard();

}  // namespace pc98
