#pragma once

#include <string>

#include "platform/DesktopNotification.h"

// The options window, the desktop message box and desktop notifications live
// in a module of their own (quorel-window.so beside the executable), loaded
// only when a window or a box is to be shown or a notification sent, so that
// a conversion never loads the GUI libraries otherwise.

// Entry points the module exports.
inline constexpr char kRunOptionsWindowSymbol[] = "quorel_run_options_window";
inline constexpr char kShowDesktopBoxSymbol[] = "quorel_show_desktop_box";
using RunOptionsWindowEntry = int (*)(int argc, wchar_t** argv);
inline constexpr char kSendDesktopNotificationSymbol[] = "quorel_send_desktop_notification";
inline constexpr char kFinishDesktopNotificationsSymbol[] = "quorel_finish_desktop_notifications";
using ShowDesktopBoxEntry = void (*)(const char* text, const char* caption);
using SendDesktopNotificationEntry = void (*)(const DesktopNotification* notification);
using FinishDesktopNotificationsEntry = void (*)();

std::string WindowModulePath(const std::string& exeDir);

// Runs the whole program in window mode (the toolkit's GUI started on the
// display), as the module's application; returns its exit status. When the
// module cannot be loaded, says so and returns 1.
int RunOptionsWindowModule(int argc, wchar_t** argv);
