#include "app/QuorelRun.h"

#include <wx/cmdline.h>

#include "app/CommandLineTable.h"
#include "app/Presenter.h"
#include "conversion/Conversion.h"
#include "conversion/InstallationLayout.h"
#include "platform/DebugTrace.h"
#include "platform/ExecutablePath.h"
#include "platform/StringBytes.h"

QuorelRun::QuorelRun(Presenter& presenter) : presenter(presenter), exeDir(ExecutableFolder()) {}

void QuorelRun::LoadSettings() {
  config = std::make_unique<FileConfigStore>(SettingsPath(exeDir));
  presenter.PresentSettingsProblems(config->LoadProblems());
}

void QuorelRun::TakeCommandLine(const wxCmdLineParser& parser) {
  const RequestedWork work = RequestedWorkOf(parser);
  conversions = work.conversions;
  shouldDoConfig = work.optionsWindow;
  notifyDesktop = work.notifyDesktop;
  presenter.NotifyFirst(notifyDesktop);
  if (!work.anySwitch) {
    DebugTrace("OnCmdLineParsed: no option was set, so setting shouldDoConfig\n");
  }
  rstFile = ToBytes(parser.GetParam(0));
}

void QuorelRun::RunConversions() {
  for (const OutputFormat* format : conversions) {
    const ConversionOutcome outcome = Convert(*format, rstFile, *config, exeDir, presenter);
    conversionFailed = conversionFailed || !outcome.succeeded;
    presenter.ConversionEnded(*format, rstFile, outcome, notifyDesktop);
  }
}

void QuorelRun::Finish() {
  if (notifyDesktop) {
    presenter.FinishNotifications();
  }
}
