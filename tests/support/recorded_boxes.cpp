/*
 * Appends each box shown to one process-wide list, which every BoxRecorder reads and a new one
 * empties.
 */
#include "recorded_boxes.h"

#include "platform/DesktopBox.h"

namespace {

std::vector<RecordedBox>& Shown() {
  static std::vector<RecordedBox> shown;
  return shown;
}

}  // namespace

// Text comes first here but caption first in RecordedBox; both are strings, so a mix-up would
// compile.
void ShowDesktopBox(const std::string& text, const std::string& caption) { Shown().push_back({caption, text}); }

BoxRecorder::BoxRecorder() { Shown().clear(); }

const std::vector<RecordedBox>& BoxRecorder::Boxes() const { return Shown(); }

std::vector<std::string> BoxRecorder::Lines() const {
  std::vector<std::string> lines;
  for (const RecordedBox& box : Shown()) {
    lines.push_back(box.caption + ": " + box.text);
  }
  return lines;
}
