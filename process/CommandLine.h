#pragma once

#include <string>
#include <vector>

// A command as an argument vector, together with the text a person reads in
// messages. The arguments are what the program receives, byte for byte; the
// text only shows them.
class CommandLine {
 public:
  explicit CommandLine(std::string program);

  // An argument shown as it is (the program's options).
  CommandLine& Word(const std::string& word);
  // An argument shown between double quotes (paths and other values).
  CommandLine& Quoted(const std::string& value);

  const std::vector<std::string>& Arguments() const { return arguments; }
  const std::string& Text() const { return text; }

 private:
  std::vector<std::string> arguments;
  std::string text;
};

// `value` between double quotes, a quote inside escaped with a backslash and
// the backslashes before it doubled, as Windows command lines write them.
std::string QuoteForDisplay(const std::string& value);
