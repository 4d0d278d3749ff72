#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "platform/Process.h"

// The last lines a program wrote to its standard error, for telling the user
// how it failed. Holds at most `maxLines` lines of at most `maxLineBytes`
// bytes each (a longer line is cut, marked with "..."), so a program that
// writes without end costs no more memory than that.
class ErrorTail : public ErrorOutputListener {
 public:
  explicit ErrorTail(std::size_t maxLines = 20, std::size_t maxLineBytes = 500);

  void Received(const char* bytes, std::size_t size) override;

  // The lines kept, each ended by a newline but the last; "" when the
  // program wrote nothing (or only blank lines).
  std::string Text() const;

  // Whether the last line received has no line break yet.
  bool EndsMidLine() const { return !current.empty() || currentCut; }

 private:
  void EndLine();

  std::size_t maxLines;
  std::size_t maxLineBytes;
  std::deque<std::string> lines;
  std::string current;
  bool currentCut = false;
};
