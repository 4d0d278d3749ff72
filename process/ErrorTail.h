#pragma once

#include <cstddef>
#include <string>

#include "platform/Process.h"

// How much of a program's messages is kept: the last this many bytes.
inline constexpr std::size_t kKeptMessageBytes = std::size_t{16} * 1024;

// The last of what a program wrote (its standard error, or for a program run
// in the background its standard output and error together), for telling
// the user how it ended. Only the last kKeptMessageBytes are kept, so a
// program that writes without end costs no more memory than that; the
// views below read from them.
class ErrorTail : public ErrorOutputListener {
 public:
  // The shape of Text(): at most `maxLines` lines of at most `maxLineBytes`
  // bytes each (a longer line is cut, marked with "...").
  explicit ErrorTail(std::size_t maxLines = 20, std::size_t maxLineBytes = 500);

  void Received(const char* bytes, std::size_t size) override;

  // The last lines, each ended by a newline but the last; "" when the
  // program wrote nothing (or only blank lines).
  std::string Text() const;

  // The last `limit` bytes at most, cut at a line start, trailing blank
  // lines dropped, and an ellipsis line in front when the start was cut.
  std::string Ending(std::size_t limit) const;

  // The bytes kept, as they came: the last kKeptMessageBytes at most.
  std::string Bytes() const;

  // Whether the last line received has no line break yet.
  bool EndsMidLine() const { return !kept.empty() && kept.back() != '\n'; }

 private:
  std::size_t maxLines;
  std::size_t maxLineBytes;
  std::string kept;  // the last bytes, up to kTrimFactor times kKeptMessageBytes between trims
  bool cut = false;  // whether earlier bytes were dropped
};
