// How a DOS program of the suite ends: a normal exit with a code, or a run-time error
// ("Runtime error N at SSSS:OOOO", exit code N) raised where a file or number read fails.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace pc98 {

class Console;

// Run-time error numbers of the DOS programs.
namespace RuntimeErrorCode {
inline constexpr int DiskRead = 100;        // read past the end of a file, or a failed read
inline constexpr int InvalidNumeric = 106;  // an integer was asked for and something else came
}  // namespace RuntimeErrorCode

class RuntimeError : public std::exception {
 public:
  RuntimeError(int code, std::string position) : code_(code), position_(std::move(position)) {}
  int Code() const { return code_; }
  // "SSSS:OOOO", the place in the program that raised the error.
  const std::string& Position() const { return position_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int code_;
  std::string position_;
};

// Thrown by ExitProgram so that files are closed and the terminal restored on the way out.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int code) : code_(code) {}
  int Code() const { return code_; }
  const char* what() const noexcept override { return "program exit"; }

 private:
  int code_;
};

// Ends the program with a run-time error; the code position names the caller. (The
// builtins rather than std::source_location, which not every compiler of the suite has.)
[[noreturn]] void RaiseRuntimeError(int code, const char* file = __builtin_FILE(),
                                    const char* function = __builtin_FUNCTION());

// Ends the program with an exit code.
[[noreturn]] void ExitProgram(int code);

// Runs a program's body. Its return value, ExitProgram or a run-time error become the
// exit code; a run-time error writes its line on the console first.
int RunDosProgram(Console& console, const std::function<int()>& body);

}  // namespace pc98
