#include "app/QuorelApp.h"

#include "app/CommandLineTable.h"
#include "app/WindowModule.h"
#include "platform/DebugTrace.h"
#include "platform/DesktopFeedback.h"

bool QuorelApp::OnInit() {
  feedback = NewWindowModuleFeedback();
  presenter = std::make_unique<Presenter>(*feedback);
  run = std::make_unique<QuorelRun>(*presenter);
  run->LoadSettings();
  if (!wxApp::OnInit()) {
    return false;
  }
  run->RunConversions();
  return true;
}

void QuorelApp::OnInitCmdLine(wxCmdLineParser& parser) { DescribeCommandLine(parser); }

bool QuorelApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  run->TakeCommandLine(parser);
  return true;
}

int QuorelApp::OnRun() {
  DebugTrace("OnRun()\n");
  run->Finish();
  return run->ConversionStatus();
}
