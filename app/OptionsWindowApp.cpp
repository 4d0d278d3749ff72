#include "app/OptionsWindowApp.h"

#include <wx/log.h>

#include "app/Messages.h"
#include "app/PlatformOffers.h"
#include "platform/DebugTrace.h"
#include "platform/DesktopFeedback.h"
#include "platform/DisplayAccess.h"
#include "ui/DocumentChoice.h"
#include "ui/QuorelFrame.h"

bool OptionsWindowApp::OnInit() {
  wxLog::EnableLogging(true);  // off while the toolkit started: see RunOptionsWindow
  feedback = NewDesktopFeedback();
  presenter = std::make_unique<Presenter>(*feedback);
  run = std::make_unique<QuorelRun>(*presenter);
  run->LoadSettings();
  run->TakeCommandLine(line);
  if (kAsksForMissingDocument && run->RstFile().empty()) {
    const std::string chosen = AskForDocument();
    if (chosen.empty()) {
      nothingChosen = true;
      return true;
    }
    run->UseDocument(chosen);
  }
  run->RunConversions();
  return true;
}

int OptionsWindowApp::OnRun() {
  DebugTrace("showing the options window\n");
  if (nothingChosen) {
    return 0;  // the file dialog was cancelled: as the window would be
  }
  SetExitOnFrameDelete(true);
  auto* frame = new QuorelFrame(&run->Settings(), run->RstFile(), run->ExeDir(), *this);
  SetTopWindow(frame);
  frame->Show(true);
  WhenDisplayLost([frame](const std::string& display) {
    frame->EndPreviews();
    Presenter::WriteToStderr(DisplayLostMessage(display));
  });
  const int windowStatus = wxApp::OnRun();
  run->Finish();
  return run->ConversionStatus() != 0 ? run->ConversionStatus() : windowStatus;
}

bool OptionsWindowApp::TellSettingsProblems(const SettingsProblems& problems) {
  return presenter->PresentSettingsProblems(problems);
}

std::string OptionsWindowApp::PreviewFailureText(const ConversionProblem& problem) {
  return ::PreviewFailureText(problem);
}

std::string OptionsWindowApp::PreviewDocumentNotice(PreviewDocumentReason reason) {
  return ::PreviewDocumentNotice(reason);
}

std::string OptionsWindowApp::ComplaintSeverityText(ComplaintSeverity severity) {
  return ::ComplaintSeverityText(severity);
}

std::string OptionsWindowApp::EditorFailureText(const std::string& file, int error) {
  return ::EditorFailureText(file, error);
}
