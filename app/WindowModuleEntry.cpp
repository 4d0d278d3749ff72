// What the window module exports to the executable.
#include <wx/init.h>

#include "app/Messages.h"
#include "app/Presenter.h"
#include "app/QuorelApp.h"
#include "platform/DesktopBox.h"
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
