// What the window module exports to the executable.
#include <type_traits>

#include <wx/init.h>

#include "app/Messages.h"
#include "app/Presenter.h"
#include "app/QuorelApp.h"
#include "app/WindowModule.h"
#include "platform/DesktopBox.h"
#include "platform/DesktopNotification.h"
#include "platform/ModuleExport.h"

wxIMPLEMENT_APP_NO_MAIN(QuorelApp);

// The executable has parsed the command line already, so the toolkit's
// start-up fails here only when it cannot open the display.
extern "C" QUOREL_EXPORT int quorel_run_options_window(int argc, wchar_t** argv) {
  const int status = wxEntry(argc, argv);
  if (status == -1) {
    WriteToStderr({"Failed to open the options window",
                   "No display could be opened (is DISPLAY set?); the options window needs one."});
    return 1;
  }
  return status;
}

extern "C" QUOREL_EXPORT void quorel_show_desktop_box(const char* text, const char* caption) {
  ShowDesktopBox(text, caption);
}

extern "C" QUOREL_EXPORT void quorel_send_desktop_notification(const DesktopNotification* notification) {
  SendDesktopNotification(*notification);
}

extern "C" QUOREL_EXPORT void quorel_finish_desktop_notifications() { FinishDesktopNotifications(); }

// The executable calls these by the names it looks up.
static_assert(std::is_same_v<decltype(&quorel_send_desktop_notification), SendDesktopNotificationEntry>);
static_assert(std::is_same_v<decltype(&quorel_finish_desktop_notifications), FinishDesktopNotificationsEntry>);
static_assert(std::is_same_v<decltype(&quorel_show_desktop_box), ShowDesktopBoxEntry>);
static_assert(std::is_same_v<decltype(&quorel_run_options_window), RunOptionsWindowEntry>);
