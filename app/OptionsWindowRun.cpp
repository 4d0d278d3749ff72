// The window module's half of QuorelApp: the options window itself.
#include "app/QuorelApp.h"
#include "ui/QuorelFrame.h"

int QuorelApp::RunOptionsWindow() {
  SetExitOnFrameDelete(true);
  auto* frame = new QuorelFrame(config.get(), rstFile, "Quorel", wxPoint(50, 50), wxSize(450, 340), exeDir);
  SetTopWindow(frame);
  frame->Show(true);
  return wxApp::OnRun();
}
