#include "app/QuorelApp.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "app/CommandLineTable.h"
#include "app/WindowModule.h"
#include "platform/DebugTrace.h"
#include "platform/DesktopFeedback.h"
#include "platform/StringBytes.h"

bool QuorelApp::OnInit() {
  feedback = std::make_unique<WatchFeedback>(NewWindowModuleFeedback());
  presenter = std::make_unique<Presenter>(*feedback);
  run = std::make_unique<QuorelRun>(*presenter);
  run->LoadSettings();
  // Command-line errors go to stderr, as the toolkit's console application
  // sends them, also where its application would show them in a box.
  wxMessageOutputStderr toStderr;
  wxMessageOutput* const previous = wxMessageOutput::Set(&toStderr);
  const bool parsed = wxApp::OnInit();
  wxMessageOutput::Set(previous);
  if (!parsed) {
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
