/*
 * Forwards to the wrapped desktop feedback, but drops boxes and alters notifications once watching
 * is set.
 */
#include "app/WatchFeedback.h"

void WatchFeedback::ShowBox(const std::string& text, const std::string& caption) {
  if (!watching) {
    desktop->ShowBox(text, caption);
  }
}

void WatchFeedback::Notify(const DesktopNotification& notification) {
  if (!watching) {
    desktop->Notify(notification);
    return;
  }
  // Changed on a copy, as the caller's is const.
  DesktopNotification latest = notification;
  latest.replacesPrevious = true;
  latest.openLabel.clear();
  latest.showLabel.clear();
  desktop->Notify(latest);
}
