#pragma once

#include <cstdint>

// When a document that is followed is converted again. Each change to its
// name starts a quiet time anew; only when that has passed without another
// is the document looked at: converted if it is there, told gone (once) if
// not. Several saves in quick succession so make one conversion, of the
// latest. Knows no clock and no files: the caller says what time it is and
// whether the document is there.
class DocumentFollow {
 public:
  enum class Step { kNothing, kConvert, kGone };

  // Long enough for an editor's write and rename, or truncation and write,
  // to count as one save; short next to any conversion.
  static constexpr int kQuietMs = 100;

  // `present`: whether the document was there when following began.
  explicit DocumentFollow(bool present = true, int quietMs = kQuietMs) : quietMs(quietMs), gone(!present) {}

  // Something was done to the document's name at `nowMs`.
  void Touched(std::int64_t nowMs);
  // How long to wait before Settle has something to say; -1 when nothing
  // waits (a wait without end).
  int WaitMs(std::int64_t nowMs) const;
  // What to do now that the document is there or not; kNothing until the
  // quiet time after the last change has passed.
  Step Settle(std::int64_t nowMs, bool present);
  bool Gone() const { return gone; }

 private:
  int quietMs;
  bool gone;
  bool pending = false;
  std::int64_t lastTouch = 0;
};
