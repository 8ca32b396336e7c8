// Keys as DOS function 08h reads them: one character, without echo, waited for. On a
// terminal the input stays raw from the first key read until the keyboard is released, so
// that keys typed while the screen is being drawn are neither echoed nor lost; the mode is
// put back at release, at exit, on an interrupt or suspension, and before a child starts.
#pragma once

#include <cstdio>

namespace pc98 {

class Console;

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

  // The next key; 13 (Return) for CR and LF alike. At the end of input the program ends
  // with the line "input ended" and exit code 1.
  int ReadKey();

  // Puts the terminal back into the mode it had; the next ReadKey makes it raw again.
  void Release();

 private:
  std::FILE* input_;
  Console& console_;
  bool terminal_;
};

// Puts back the terminal mode that a DosKeyboard changed, if any. Safe in a signal handler;
// the program starter calls it before every child.
void ReleaseKeyboard();

}  // namespace pc98
