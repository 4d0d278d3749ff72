#include "process/CommandLine.h"

#include <cstddef>

CommandLine::CommandLine(std::string program) : arguments{program}, text(std::move(program)) {}

CommandLine& CommandLine::Word(const std::string& word) {
  arguments.push_back(word);
  text += ' ';
  text += word;
  return *this;
}

CommandLine& CommandLine::Quoted(const std::string& value) {
  arguments.push_back(value);
  text += ' ';
  text += QuoteForDisplay(value);
  return *this;
}

std::string QuoteForDisplay(const std::string& value) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote are doubled so that they stay literal.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}
