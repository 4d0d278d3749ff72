/*
 * Helpers that read an environment variable, keeping unset apart from empty, and take a command's
 * text apart.
 */
#include "platform/UserCommand.h"

#include <cstdlib>
#include <sstream>

#include "platform/Paths.h"

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* const value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::vector<std::string> CommandWords(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  std::string word;
  // Splits at whitespace only; quotes are ordinary characters, so a "b c" gives three words.
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

std::string ProgramName(const std::string& program) { return FileNameOf(program); }
