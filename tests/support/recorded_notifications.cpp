/*
 * Appends sent notifications to a process-wide list and counts finishes; every recorder reads
 * both, and constructing one resets them.
 */
#include "recorded_notifications.h"

namespace {

std::vector<DesktopNotification>& SentSoFar() {
  static std::vector<DesktopNotification> sent;
  return sent;
}

int& FinishedCount() {
  static int finished = 0;
  return finished;
}

}  // namespace

void SendDesktopNotification(const DesktopNotification& notification) { SentSoFar().push_back(notification); }

void FinishDesktopNotifications() { ++FinishedCount(); }

NotificationRecorder::NotificationRecorder() {
  SentSoFar().clear();
  FinishedCount() = 0;
}

// This is the live list, so later sends appear in it and may invalidate iterators.
const std::vector<DesktopNotification>& NotificationRecorder::Sent() const { return SentSoFar(); }

int NotificationRecorder::Finished() const { return FinishedCount(); }
