#pragma once

#include <string>
#include <vector>

#include "platform/DesktopFeedback.h"

// Desktop feedback that shows nothing: every box and notification the code
// under test would show is kept here instead.
struct RecordedBox {
  std::string caption;
  std::string text;
  bool operator==(const RecordedBox& other) const { return caption == other.caption && text == other.text; }
};

class RecordingFeedback : public DesktopFeedback {
 public:
  void ShowBox(const std::string& text, const std::string& caption) override { boxes.push_back({caption, text}); }
  void Notify(const DesktopNotification& notification) override { sent.push_back(notification); }
  void FinishNotifications() override { ++finished; }

  const std::vector<RecordedBox>& Boxes() const { return boxes; }
  // "caption: text" for each box, for compact comparisons.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const RecordedBox& box : boxes) {
      lines.push_back(box.caption + ": " + box.text);
    }
    return lines;
  }
  const std::vector<DesktopNotification>& Sent() const { return sent; }
  int Finished() const { return finished; }

 private:
  std::vector<RecordedBox> boxes;
  std::vector<DesktopNotification> sent;
  int finished = 0;
};
