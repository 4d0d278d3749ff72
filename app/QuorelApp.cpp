#include "app/QuorelApp.h"

#include <wx/msgout.h>

#include "app/CommandLineTable.h"
#include "app/WindowModule.h"
#include "messages/Messages.h"
#include "platform/DebugTrace.h"
#include "platform/DesktopFeedback.h"
#include "platform/ProcessStart.h"
#include "platform/StringBytes.h"

namespace {

// Writes to stderr, as the toolkit's console application does, and keeps
// what it wrote, for a box.
class KeptStderrOutput final : public wxMessageOutputStderr {
 public:
  void Output(const wxString& text) override {
    // One message a line, as stderr has it.
    said += text.EndsWith("\n") ? text : text + "\n";
    wxMessageOutputStderr::Output(text);
  }
  const wxString& Said() const { return said; }

 private:
  wxString said;
};

}  // namespace

bool QuorelApp::OnInit() {
  feedback = std::make_unique<WatchFeedback>(NewWindowModuleFeedback());
  presenter = std::make_unique<Presenter>(*feedback);
  run = std::make_unique<QuorelRun>(*presenter);
  run->LoadSettings();
  if (line.mode == StartMode::Error) {
    // To stderr with the usage, as the toolkit's console application reports
    // its own command-line errors, also where its application would show
    // them in a box; where nobody sees stderr (started from Explorer), in a
    // box as well.
    KeptStderrOutput toStderr;
    toStderr.Output(ToWx(line.error));
    toStderr.Output(ToWx(line.usage));
    if (StandardErrorUnseen()) {
      presenter->ShowBox(CommandLineErrorMessage(ToBytes(toStderr.Said())));
    }
    return false;
  }
  run->TakeCommandLine(line);
  if (run->Watching()) {
    feedback->StartWatching();
  }
  return true;
}

int QuorelApp::OnRun() {
  DebugTrace("running the conversions\n");
  if (run->Watching()) {
    return run->WatchDocument();  // only when the document can no longer be followed
  }
  const int status = RunConversions(run->Asked(), run->Settings(), *presenter);
  run->Finish();
  return status;
}
