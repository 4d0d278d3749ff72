// What the window module exports to the executable: one table.
#include <wx/init.h>
#include <wx/log.h>

#include "app/OptionsWindowApp.h"
#include "app/Presenter.h"
#include "app/WindowModuleTable.h"
#include "messages/Messages.h"
#include "platform/DesktopFeedback.h"
#include "platform/ModuleExport.h"

namespace {

DesktopFeedback& Feedback() {
  static const std::unique_ptr<DesktopFeedback> feedback = NewDesktopFeedback();
  return *feedback;
}

const ParsedCommandLine* given = nullptr;

// The executable has parsed the command line already, so the toolkit's
// start-up fails here only when it cannot open the display. That is said
// once, in Quorel's words: the toolkit's own line is kept back (its log is
// off until the application starts, see OptionsWindowApp::OnInit).
int RunOptionsWindow(int argc, wchar_t** argv, const ParsedCommandLine* line) {
  wxLog::EnableLogging(false);
  given = line;
  // Owned by the toolkit once made.
  wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new OptionsWindowApp(*given); });
  const int status = wxEntry(argc, argv);
  if (status == -1) {
    Presenter::WriteToStderr(NoDisplayMessage());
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
