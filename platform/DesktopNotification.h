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
  // Takes the place of the notification this process sent last, if it is
  // still shown, rather than adding one more.
  bool replacesPrevious = false;
};
