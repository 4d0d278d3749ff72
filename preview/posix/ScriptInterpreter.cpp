/*
 * Finds out which Python, if any, a script's first line asks for, and gives the command that
 * starts it. PythonInterpreterOf reads the start of the file, ParseInterpreterLine splits it into
 * interpreter and argument, and NamesPython judges the name; anything unreadable or unexpected
 * ends in no result.
 */
#include "preview/posix/ScriptInterpreter.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/ProgramLookup.h"
#include "platform/posix/Retry.h"

namespace {

// The kernel reads no more of a script's first line than this.
constexpr std::size_t kLineLimit = 256;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "python", "python3", "python3.11": not "python3-config" or "pythonista".
bool NamesPython(const std::string& path) {
  // Without a slash, rfind gives npos and adding 1 wraps to 0: the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string stem = "python";
  if (name.compare(0, stem.size(), stem) != 0) {
    return false;
  }
  bool digit = false;
  for (std::size_t at = stem.size(); at < name.size(); ++at) {
    const char c = name[at];
    if (c >= '0' && c <= '9') {
      // A dot counts only after a digit, so "python.3" is turned down here and "python3." by the
      // last check.
      digit = true;
    } else if (c != '.' || !digit) {
      return false;
    }
  }
  return name.back() != '.';
}

}  // namespace

std::optional<InterpreterLine> ParseInterpreterLine(const std::string& start) {
  const std::string::size_type end = start.find('\n');
  if (start.compare(0, 2, "#!") != 0 || end == std::string::npos || end >= kLineLimit) {
    return std::nullopt;
  }
  // For "#!/usr/bin/env python3" the newline is at 22, leaving 20 characters: the interpreter is
  // the first 12, the argument "python3".
  std::string line = start.substr(2, end - 2);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) {
    line.pop_back();
  }
  std::string::size_type at = 0;
  while (at < line.size() && IsBlank(line[at])) {
    ++at;
  }
  const std::string::size_type nameEnd = std::min(line.find_first_of(" \t", at), line.size());
  InterpreterLine parsed;
  parsed.interpreter = line.substr(at, nameEnd - at);
  at = nameEnd;
  while (at < line.size() && IsBlank(line[at])) {
    ++at;
  }
  // Blanks inside the argument stay, so "-E -s" remains one word.
  parsed.argument = line.substr(at);
  if (parsed.interpreter.empty()) {
    return std::nullopt;
  }
  return parsed;
}

std::optional<std::vector<std::string>> PythonInterpreterOf(SystemCalls& sys, const std::string& path) {
  const int fd = sys.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string start(kLineLimit, '\0');
  const ssize_t got = RetryOnInterrupt([&] { return sys.Read(fd, start.data(), start.size()); });
  sys.Close(fd);
  // A failed or empty read leaves "", which parses as no line.
  start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::optional<InterpreterLine> line = ParseInterpreterLine(start);
  // Indexing is in range because the parser never returns an empty interpreter.
  if (!line || line->interpreter[0] != '/') {
    return std::nullopt;
  }
  if (NamesPython(line->interpreter)) {
    std::vector<std::string> command{line->interpreter};
    if (!line->argument.empty()) {
      command.push_back(line->argument);
    }
    return command;
  }
  // "env python3": the name is looked up as the programs themselves are.
  const bool env = line->interpreter.size() >= 4 &&
                   line->interpreter.compare(line->interpreter.size() - 4, 4, "/env") == 0;
  // NamesPython looks only past the last slash, so "bin/python3" would pass it; the extra check
  // keeps to bare names.
  if (env && NamesPython(line->argument) && line->argument.find_first_of(" \t/") == std::string::npos) {
    int error = 0;
    const std::string found = FindProgram(sys, line->argument, error);
    if (!found.empty()) {
      return std::vector<std::string>{found};
    }
  }
  return std::nullopt;
}
