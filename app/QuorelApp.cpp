#include "app/QuorelApp.h"

#include <wx/cmdline.h>

#include "app/CommandLineTable.h"
#include "app/Conversion.h"
#include "app/Presenter.h"
#include "config/InstallationLayout.h"
#include "platform/DebugTrace.h"
#include "platform/DesktopNotification.h"
#include "platform/ExecutablePath.h"
#include "platform/StringBytes.h"

bool QuorelApp::OnInit() {
  exeDir = ExecutableFolder();
  config = std::make_unique<FileConfigStore>(SettingsPath(exeDir));
  PresentSettingsProblems(config->LoadProblems());

  if (!wxApp::OnInit()) {
    return false;
  }
  for (const OutputFormat* format : conversions) {
    const ConversionOutcome outcome = Convert(*format, rstFile, *config, exeDir);
    conversionFailed = conversionFailed || !outcome.succeeded;
    if (notifyDesktop && outcome.attempted) {
      NotifyDesktop(*format, rstFile, outcome);
    }
  }
  return true;
}

void QuorelApp::OnInitCmdLine(wxCmdLineParser& parser) { DescribeCommandLine(parser); }

bool QuorelApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  const RequestedWork work = RequestedWorkOf(parser);
  conversions = work.conversions;
  shouldDoConfig = work.optionsWindow;
  notifyDesktop = work.notifyDesktop;
  if (!work.anySwitch) {
    DebugTrace("OnCmdLineParsed: no option was set, so setting shouldDoConfig\n");
  }
  rstFile = ToBytes(parser.GetParam(0));
  return true;
}

int QuorelApp::OnRun() {
  DebugTrace("OnRun()\n");
  const int conversionStatus = conversionFailed ? 1 : 0;
  const int windowStatus = shouldDoConfig ? RunOptionsWindow() : 0;
  if (notifyDesktop) {
    FinishDesktopNotifications();
  }
  return conversionStatus != 0 ? conversionStatus : windowStatus;
}
