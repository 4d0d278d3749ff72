#pragma once

#include <string>

// A message for the desktop's notification service (a notification bubble
// and the desktop's list of them), for runs started from the desktop.
struct DesktopNotification {
  std::string summary;
  std::string body;
  // A file the notification offers to open in the user's default viewer
  // (the action `openLabel`) and, where the desktop has a file manager that
  // can, to show in its folder (`showLabel`); "" for none.
  std::string file;
  std::string openLabel;
  std::string showLabel;
  bool failure = false;
};

// Sends the notification over the session bus, where a notification service
// answers; otherwise does nothing. Every call to the bus has a short time
// limit, so a missing or stuck service costs little and never hangs. Each
// program links the implementation that suits it, as for the message box.
void SendDesktopNotification(const DesktopNotification& notification);

// Waits, for a bounded time, until the user has acted on the notifications
// sent or they were closed, carrying out what was chosen; then withdraws those
// still shown, whose actions nobody would carry out any more.
void FinishDesktopNotifications();
