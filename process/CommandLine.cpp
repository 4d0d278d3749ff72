/*
 * Each added argument goes unchanged into the vector and, after a space, into the display text,
 * where Quoted alone adds quotes.
 */
#include "process/CommandLine.h"

#include "platform/BackslashQuoting.h"

// The vector is initialized first, so it copies the program before the text takes it by move.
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

std::string QuoteForDisplay(const std::string& value) { return BackslashQuoted(value); }
