#pragma once

#include <string>
#include <vector>

// Test programs link this recorder in place of the desktop's message box:
// every box the code under test shows is kept here instead.
struct RecordedBox {
  std::string caption;
  std::string text;
  bool operator==(const RecordedBox& other) const { return caption == other.caption && text == other.text; }
};

// Forgets earlier boxes on construction; Boxes() are those shown since.
class BoxRecorder {
 public:
  BoxRecorder();
  const std::vector<RecordedBox>& Boxes() const;
  // "caption: text" for each box, for compact comparisons.
  std::vector<std::string> Lines() const;
};
