#include "app/OptionsWindowApp.h"

#include <string>
#include <utility>

#include <wx/log.h>

#include "app/PlatformOffers.h"
#include "messages/Messages.h"
#include "platform/DebugTrace.h"
#include "platform/DesktopFeedback.h"
#include "platform/DisplayAccess.h"
#include "ui/DocumentChoice.h"
#include "ui/OptionsWindowHost.h"
#include "ui/QuorelFrame.h"

bool OptionsWindowApp::OnInit() {
  wxLog::EnableLogging(true);  // off while the toolkit started: see RunOptionsWindow
  feedback = NewDesktopFeedback();
  presenter = std::make_unique<Presenter>(*feedback);
  run = std::make_unique<QuorelRun>(*presenter);
  run->LoadSettings();
  run->TakeCommandLine(line);
  return true;
}

int OptionsWindowApp::OnRun() {
  if (kAsksForMissingDocument && run->RstFile().empty()) {
    const std::string chosen = AskForDocument();
    if (chosen.empty()) {
      return 0;  // the file dialog was cancelled: as the window would be
    }
    run->UseDocument(chosen);
  }
  // The conversions asked for alongside the window come first, each told as it ends.
  const int conversionStatus = RunConversions(run->Asked(), run->Settings(), *presenter);
  DebugTrace("showing the options window\n");
  SetExitOnFrameDelete(true);
  // What Save met is told as every other problem is: on stderr and in a box.
  OptionsWindowHost host;
  host.tellSettingsProblems = [this](const SettingsProblems& problems) {
    return presenter->PresentSettingsProblems(problems);
  };
  auto* frame = new QuorelFrame(&run->Settings(), run->RstFile(), run->ExeDir(), std::move(host));
  SetTopWindow(frame);
  frame->Show(true);
  WhenDisplayLost([frame](const std::string& display) {
    frame->EndPreviews();
    Presenter::WriteToStderr(DisplayLostMessage(display));
  });
  const int windowStatus = wxApp::OnRun();
  run->Finish();
  return conversionStatus != 0 ? conversionStatus : windowStatus;
}
