// The last lines of a converter's stderr, however they arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "process/ErrorTail.h"

namespace {

// The last line gets no line break, so Numbered(6, 25) can serve as expected text as it is; a test
// that feeds finished lines adds the break itself.
std::string Numbered(int from, int to) {
  std::string lines;
  for (int n = from; n <= to; ++n) {
    lines += "line " + std::to_string(n) + (n < to ? "\n" : "");
  }
  return lines;
}

struct TailCase {
  const char* name;
  std::vector<std::string> chunks;  // as the pipe delivers them
  std::string text;
  // True when the output stopped without a final line break, as "a\nb" does; no output at all
  // counts as false.
  bool midLine;
};

TEST(ErrorTail, KeepsTheLastTwentyLinesWhateverTheChunks) {
  // Longer than the default limit for a line: its first 500 bytes stay, followed by "...".
  const std::string longLine(600, 'x');
  const std::vector<TailCase> cases = {
      {"nothing", {}, "", false},
      {"one line", {"Error\n"}, "Error", false},
      {"no final line break", {"a\nb"}, "a\nb", true},
      {"twenty-five lines", {Numbered(1, 25) + "\n"}, Numbered(6, 25), false},
      {"split anywhere", {"li", "ne 1\nline", " 2\n", "\n", "line 3"}, "line 1\nline 2\n\nline 3", true},
      {"one byte at a time", {"a", "\n", "b", "\n"}, "a\nb", false},
      {"blank lines around", {"\n\n  \nTraceback\n\t\n\n"}, "Traceback", false},
      {"CR LF", {"a\r\nb\r\n"}, "a\nb", false},
      {"a line too long is cut", {longLine + "\nend\n"}, std::string(500, 'x') + "...\nend", false},
      {"bytes kept", {std::string("caf\xE9 \0 \x1B[1m\n", 12)}, std::string("caf\xE9 \0 \x1B[1m", 11), false},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTail tail;
    for (const std::string& chunk : c.chunks) {
      // The length goes along with the data, so the zero byte in the "bytes kept" row is an
      // ordinary byte and not the end of the chunk.
      tail.Received(chunk.data(), chunk.size());
    }
    EXPECT_EQ(tail.Text(), c.text);
    EXPECT_EQ(tail.EndsMidLine(), c.midLine);
  }
}

TEST(ErrorTail, EndlessOutputCostsNoMoreThanItsLimit) {
  // At most three lines, each of at most ten bytes.
  ErrorTail tail(3, 10);
  const std::string block(1 << 20, 'y');
  // Sixteen blocks of 1 MiB without a line break are one single line, of which ten bytes and the
  // dots are kept.
  for (int i = 0; i < 16; ++i) {
    tail.Received(block.data(), block.size());
  }
  EXPECT_EQ(tail.Text(), "yyyyyyyyyy...");
  tail.Received("\n1\n2\n3\n4", 8);
  EXPECT_EQ(tail.Text(), "2\n3\n4");
}

// The bytes themselves, for reading complaints from: the last
// kKeptMessageBytes exactly, however the pieces came.
TEST(ErrorTail, KeepsTheLastBytesWithinItsBound) {
  struct Case {
    const char* name;
    std::size_t piece;
    std::size_t pieces;
  };
  for (const Case& c : {Case{"small pieces", 100, 1000}, Case{"pieces as large as the bound", kKeptMessageBytes, 5},
                        Case{"one huge piece", 5 * kKeptMessageBytes + 7, 1}}) {
    SCOPED_TRACE(c.name);
    ErrorTail tail;
    std::string all;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      // The letter changes from piece to piece, so a lost or repeated piece shows up in the
      // comparison; the break at its end makes each piece a whole line.
      std::string piece(c.piece, static_cast<char>('a' + i % 26));
      piece.back() = '\n';
      tail.Received(piece.data(), piece.size());
      all += piece;
    }
    const std::string kept = tail.Bytes();
    // The min keeps the start of substr from wrapping below zero if fewer bytes came than the
    // bound.
    EXPECT_EQ(kept, all.substr(all.size() - std::min(all.size(), kKeptMessageBytes)));
    // What is shown of it starts at a line start, after an ellipsis.
    const std::string shown = tail.Ending(1000);
    EXPECT_EQ(shown.substr(0, 4), "\xe2\x80\xa6\n");
    // Skips the ellipsis (three bytes) and its line break, finds the rest in the output and adds
    // one for the final line break, which Ending leaves off: the sum must be the very end of the
    // output.
    EXPECT_EQ(all.rfind(shown.substr(4)) + shown.size() - 4 + 1, all.size());
  }
}

}  // namespace
