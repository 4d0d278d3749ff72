#pragma once

#include <memory>
#include <string>

#include "platform/DesktopNotification.h"

// What the user sees of a run on the desktop, besides stderr: message boxes
// and notifications. Given in code to whatever tells the user: the desktop's
// own, the executable's (through the window module), a test's recorder.
class DesktopFeedback {
 public:
  virtual ~DesktopFeedback() = default;
  // A modal message box with a single OK button and no owner window, where a
  // display can be opened; otherwise nothing.
  virtual void ShowBox(const std::string& text, const std::string& caption) = 0;
  // Sends the notification over the session bus, where a notification service
  // answers; otherwise nothing. Every call to the bus has a short time limit.
  virtual void Notify(const DesktopNotification& notification) = 0;
  // Waits, for a bounded time, until the user has acted on the notifications
  // sent or they were closed, carrying out what was chosen; then withdraws
  // those still shown, whose actions nobody would carry out any more.
  virtual void FinishNotifications() = 0;
};

// The desktop's own (GTK and the session bus).
std::unique_ptr<DesktopFeedback> NewDesktopFeedback();
