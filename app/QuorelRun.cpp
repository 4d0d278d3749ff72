#include "app/QuorelRun.h"

#include <chrono>

#include "app/CommandLineTable.h"
#include "app/DocumentWatch.h"
#include "app/Messages.h"
#include "app/Presenter.h"
#include "conversion/Conversion.h"
#include "conversion/InstallationLayout.h"
#include "platform/DebugTrace.h"
#include "platform/ExecutablePath.h"

QuorelRun::QuorelRun(Presenter& presenter) : presenter(presenter), exeDir(ExecutableFolder()) {}

void QuorelRun::LoadSettings() {
  settings = std::make_unique<FileConfigStore>(SettingsPath(exeDir));
  presenter.PresentSettingsProblems(settings->LoadProblems());
}

void QuorelRun::TakeCommandLine(const ParsedCommandLine& line) {
  conversions = line.conversions;
  notifyDesktop = line.notifyDesktop;
  watch = line.watch;
  presenter.NotifyFirst(notifyDesktop);
  if (!line.anySwitch) {
    DebugTrace("command line: no switch, so the options window\n");
  }
  rstFile = line.document;
}

void QuorelRun::RunConversions() {
  for (const OutputFormat* format : conversions) {
    const auto start = std::chrono::steady_clock::now();
    // A watch counts the complaints, since the converter's lines scroll past.
    ComplaintReader complaints;
    const ConversionOutcome outcome =
        Convert(*format, rstFile, *settings, exeDir, presenter, watch ? &complaints : nullptr);
    conversionFailed = conversionFailed || !outcome.succeeded;
    if (watch && outcome.succeeded) {
      // A watch goes on and on: each conversion says that it happened.
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      Presenter::WriteNote(ConvertedText(*format, rstFile, took.count(), complaints.Counts()));
    }
    presenter.ConversionEnded(*format, rstFile, outcome, notifyDesktop);
  }
}

int QuorelRun::WatchDocument() {
  bool first = true;
  return FollowSaves(rstFile, [this, &first] {
    if (!first) {
      ReloadSettings();
    }
    first = false;
    RunConversions();
  });
}

void QuorelRun::ReloadSettings() {
  // A style saved from the options window while the watch runs is the one
  // its next conversion uses. What the load meets is told once, not at each save.
  auto reloaded = std::make_unique<FileConfigStore>(SettingsPath(exeDir));
  const auto worded = [](const SettingsProblems& problems) {
    std::vector<std::string> texts;
    for (const SettingsProblem& problem : problems) {
      texts.push_back(MessageFor(problem).text);
    }
    return texts;
  };
  if (worded(reloaded->LoadProblems()) != worded(settings->LoadProblems())) {
    presenter.PresentSettingsProblems(reloaded->LoadProblems());
  }
  settings = std::move(reloaded);
}

void QuorelRun::Finish() {
  if (notifyDesktop) {
    presenter.FinishNotifications();
  }
}
