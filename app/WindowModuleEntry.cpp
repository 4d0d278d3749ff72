// What the window module exports to the executable: one table.
#include <wx/init.h>

#include "app/Messages.h"
#include "app/OptionsWindowApp.h"
#include "app/Presenter.h"
#include "app/WindowModuleTable.h"
#include "platform/DesktopFeedback.h"
#include "platform/ModuleExport.h"

wxIMPLEMENT_APP_NO_MAIN(OptionsWindowApp);

namespace {

DesktopFeedback& Feedback() {
  static const std::unique_ptr<DesktopFeedback> feedback = NewDesktopFeedback();
  return *feedback;
}

// The executable has parsed the command line already, so the toolkit's
// start-up fails here only when it cannot open the display.
int RunOptionsWindow(int argc, wchar_t** argv) {
  const int status = wxEntry(argc, argv);
  if (status == -1) {
    Presenter::WriteToStderr({"Failed to open the options window",
                              "No display could be opened (is DISPLAY set?); the options window needs one."});
    return 1;
  }
  return status;
}

void ShowBox(const char* text, const char* caption) { Feedback().ShowBox(text, caption); }
void Notify(const DesktopNotification* notification) { Feedback().Notify(*notification); }
void FinishNotifications() { Feedback().FinishNotifications(); }

const WindowModuleTable kTable = {
    {kWindowModuleVersion, sizeof(WindowModuleTable)}, RunOptionsWindow, ShowBox, Notify, FinishNotifications};

}  // namespace

extern "C" QUOREL_EXPORT const ModuleTableHeader* quorel_window_module() { return &kTable.header; }
