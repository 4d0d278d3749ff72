#include "app/QuorelRun.h"

#include <chrono>

#include "app/CommandLineTable.h"
#include "app/DocumentWatch.h"
#include "app/Presenter.h"
#include "conversion/Conversion.h"
#include "conversion/InstallationLayout.h"
#include "messages/Messages.h"
#include "platform/DebugTrace.h"
#include "platform/ExecutablePath.h"

int RunConversions(const ConversionsAsked& asked, const FileConfigStore& settings, Presenter& presenter) {
  bool anyFailed = false;
  for (const OutputFormat* format : asked.formats) {
    const auto start = std::chrono::steady_clock::now();
    // A watch counts the complaints, since the converter's lines scroll past.
    ComplaintReader complaints;
    const ConversionOutcome outcome = Convert(*format, asked.rstFile, settings, asked.exeDir, presenter,
                                              asked.watch ? &complaints : nullptr);
    anyFailed = anyFailed || !outcome.succeeded;
    if (asked.watch && outcome.succeeded) {
      // A watch goes on and on: each conversion says that it happened.
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      Presenter::WriteNote(ConvertedText(*format, asked.rstFile, took.count(), complaints.Counts()));
    }
    presenter.ConversionEnded(*format, asked.rstFile, outcome, asked.notifyDesktop);
  }
  return anyFailed ? 1 : 0;
}

QuorelRun::QuorelRun(Presenter& presenter) : presenter(presenter) { asked.exeDir = ExecutableFolder(); }

void QuorelRun::LoadSettings() {
  settings = std::make_unique<FileConfigStore>(SettingsPath(asked.exeDir));
  presenter.PresentSettingsProblems(settings->LoadProblems());
}

void QuorelRun::TakeCommandLine(const ParsedCommandLine& line) {
  asked.formats = line.conversions;
  asked.notifyDesktop = line.notifyDesktop;
  asked.watch = line.watch;
  presenter.NotifyFirst(asked.notifyDesktop);
  if (!line.anySwitch) {
    DebugTrace("command line: no switch, so the options window\n");
  }
  asked.rstFile = line.document;
}

int QuorelRun::WatchDocument() {
  bool first = true;
  return FollowSaves(asked.rstFile, [this, &first] {
    if (!first) {
      ReloadSettings();
    }
    first = false;
    // How each went is told as it ends; a watch's status is its following.
    static_cast<void>(RunConversions(asked, *settings, presenter));
  });
}

void QuorelRun::ReloadSettings() {
  // A style saved from the options window while the watch runs is the one
  // its next conversion uses. What the load meets is told once, not at each save.
  auto reloaded = std::make_unique<FileConfigStore>(SettingsPath(asked.exeDir));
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
  if (asked.notifyDesktop) {
    presenter.FinishNotifications();
  }
}
