#pragma once

#include <vector>

#include "platform/DesktopNotification.h"

// Test programs link this recorder in place of the desktop's notification
// service: every notification the code under test sends is kept here.
// Forgets earlier ones on construction; Sent() are those sent since.
class NotificationRecorder {
 public:
  NotificationRecorder();
  const std::vector<DesktopNotification>& Sent() const;
  // How often the code under test finished its notifications.
  int Finished() const;
};
