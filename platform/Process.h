#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How a program that was asked to run ended.
struct ProgramEnd {
  // The error number of a start that failed (not found, not executable); 0
  // when the program ran.
  int startError = 0;
  // Ended by a signal rather than by exiting.
  bool signalled = false;
  // The exit status, or the number of the signal that ended it.
  int code = 0;
  // An argument the program could not be given unaltered, so it was not
  // started (startError is EINVAL): on Windows, one that cmd.exe, which
  // runs a batch file, would change or act on.
  std::string refusedArgument;
  // A background program ended for a file grown past
  // kBackgroundFileSizeLimit: by the system's limit (SIGXFSZ) where there is
  // one, by the runner's watch where there is none (Windows).
  bool pastFileSizeLimit = false;

  bool Started() const { return startError == 0; }
  bool Succeeded() const { return Started() && !signalled && code == 0; }
};

// Told what a program writes to its standard error, as it arrives.
class ErrorOutputListener {
 public:
  virtual ~ErrorOutputListener() = default;
  virtual void Received(const char* bytes, std::size_t size) = 0;
};

// Runs arguments[0], looked up in the folders of the executable search path,
// with the rest as its arguments, byte for byte, and with this process's
// standard streams; waits, without a time limit, until it has ended. A
// request to end this process (SIGTERM, SIGINT, SIGHUP) meanwhile is passed
// on to the program, and once it has ended this process ends the same way.
//
// With an `errorListener`, the program's standard error is a pipe instead:
// every byte read from it goes on to this process's standard error at once,
// unchanged, and to the listener. (Should no pipe be had, the program gets
// this process's standard error and the listener hears nothing.)
ProgramEnd RunProgram(const std::vector<std::string>& arguments, ErrorOutputListener* errorListener = nullptr);

// The system's name for the signal numbered `signal`, "" when it has none
// (Windows ends no program by a signal).
std::string SignalName(int signal);

// Whether this process's standard error is a terminal.
bool StandardErrorIsTerminal();
