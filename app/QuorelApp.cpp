#include "app/QuorelApp.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "app/CommandLineTable.h"
#include "app/Messages.h"
#include "app/WindowModule.h"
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
  // Command-line errors go to stderr, as the toolkit's console application
  // sends them, also where its application would show them in a box; where
  // nobody sees stderr (started from Explorer), in a box as well.
  KeptStderrOutput toStderr;
  wxMessageOutput* const previous = wxMessageOutput::Set(&toStderr);
  const bool parsed = wxApp::OnInit();
  wxMessageOutput::Set(previous);
  if (!parsed) {
    if (StandardErrorUnseen()) {
      presenter->ShowBox(CommandLineErrorMessage(ToBytes(toStderr.Said())));
    }
    return false;
  }
  if (!run->Watching()) {
    run->RunConversions();  // a watch converts once it sees every save
  }
  return true;
}

void QuorelApp::OnInitCmdLine(wxCmdLineParser& parser) { DescribeCommandLine(parser); }

bool QuorelApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  run->TakeCommandLine(parser);
  if (!run->CommandLineError().empty()) {
    // As the toolkit reports its own command-line errors.
    wxMessageOutput::Get()->Output(ToWx(run->CommandLineError()));
    parser.Usage();
    return false;
  }
  if (run->Watching()) {
    feedback->StartWatching();
  }
  return true;
}

int QuorelApp::OnRun() {
  DebugTrace("OnRun()\n");
  if (run->Watching()) {
    return run->WatchDocument();  // only when the document can no longer be followed
  }
  run->Finish();
  return run->ConversionStatus();
}
