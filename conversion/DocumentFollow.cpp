/*
 * Gathers bursts of changes into one step: Touched restarts the quiet time, WaitMs tells what is
 * left of it, and Settle uses up the pending change once it is over.
 */
#include "conversion/DocumentFollow.h"

#include <algorithm>

void DocumentFollow::Touched(std::int64_t nowMs) {
  pending = true;
  lastTouch = nowMs;
}

int DocumentFollow::WaitMs(std::int64_t nowMs) const {
  if (!pending) {
    return -1;
  }
  // Touched at 1000 with 100 ms of quiet, asked at 1030: 70; asked late: 0, not a negative wait.
  return static_cast<int>(std::max<std::int64_t>(0, lastTouch + quietMs - nowMs));
}

DocumentFollow::Step DocumentFollow::Settle(std::int64_t nowMs, bool present) {
  if (!pending || nowMs < lastTouch + quietMs) {
    return Step::kNothing;
  }
  pending = false;
  if (present) {
    gone = false;
    return Step::kConvert;
  }
  if (gone) {
    return Step::kNothing;  // told already
  }
  gone = true;
  return Step::kGone;
}
