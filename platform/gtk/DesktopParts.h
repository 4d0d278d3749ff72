#pragma once

#include <string>

#include "platform/DesktopNotification.h"

// The desktop's message box and notifications, behind NewDesktopFeedback().
void ShowGtkBox(const std::string& text, const std::string& caption);
void SendBusNotification(const DesktopNotification& notification);
void FinishBusNotifications();
