#pragma once

#include <memory>
#include <string>

#include "platform/DesktopFeedback.h"

// The executable's feedback, passed through until a watch begins. While
// the document is watched, a box would hold the watch up until someone
// answered it, so messages stay on stderr alone; each notification takes
// the place of the one before, and offers no actions, since nothing carries
// them out while the watch waits for the next save.
class WatchFeedback final : public DesktopFeedback {
 public:
  explicit WatchFeedback(std::unique_ptr<DesktopFeedback> desktop) : desktop(std::move(desktop)) {}

  void StartWatching() { watching = true; }

  void ShowBox(const std::string& text, const std::string& caption) override;
  void Notify(const DesktopNotification& notification) override;
  void FinishNotifications() override { desktop->FinishNotifications(); }

 private:
  std::unique_ptr<DesktopFeedback> desktop;
  bool watching = false;
};
