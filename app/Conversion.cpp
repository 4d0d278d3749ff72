/*
 * Runs one converter for a document and gathers what the user was told on the way. Convert leaves
 * early on an empty path, a recorded style that is not a bare file name, a converter that did not
 * start and one that did not succeed. Failures go through Failed, which shows the message and
 * records it in the outcome; a missing style is only a notice, and the run goes on.
 */
#include "app/Conversion.h"

#include <optional>

#include "app/ConversionCommands.h"
#include "app/Presenter.h"
#include "config/FileConfigStore.h"
#include "config/InstallationLayout.h"
#include "platform/PlainFile.h"
#include "process/CommandRunner.h"
#include "process/ErrorTail.h"

namespace {

ConversionOutcome Failed(ConversionOutcome outcome, const UserMessage& message) {
  Present(message);
  outcome.told.push_back(message);
  return outcome;
}

}  // namespace

ConversionOutcome Convert(const OutputFormat& format, const std::string& rstFile, const FileConfigStore& config,
                          const std::string& exeDir) {
  ConversionOutcome outcome;
  if (rstFile.empty()) {
    outcome.succeeded = true;
    return outcome;
  }
  outcome.attempted = true;
  const std::string recorded = config.GetVar(rstFile, format.variable);
  if (!IsBareFileName(recorded)) {
    return Failed(outcome, StyleNotAFileNameMessage(format, rstFile, recorded));
  }
  // The converters take a missing style sheet with a warning and exit 0;
  // the user hears it from Quorel first, in Quorel's words.
  if (!recorded.empty() && !IsPlainFile(StylePath(exeDir, format.styleFolder, recorded))) {
    const UserMessage notice =
        StyleMissingMessage(format, rstFile, recorded, StyleFolder(exeDir, format.styleFolder));
    WriteToStderr(notice);
    outcome.told.push_back(notice);
  }
  const CommandLine command = ConversionCommand(format, rstFile, recorded, exeDir);
  // In a terminal the converter writes there itself, as it would alone.
  std::optional<ErrorTail> tail;
  // Without a tail RunCommand gets a null pointer, and a later failure message quotes no converter
  // output.
  if (!StandardErrorIsTerminal()) {
    tail.emplace();
  }
  const ProgramEnd end = RunCommand(command, tail ? &*tail : nullptr);
  if (!end.Started()) {
    return Failed(outcome, StartFailedMessage(command, end.startError));
  }
  if (!end.Succeeded()) {
    // The unfinished line is ended first, so that the failure message starts on a line of its own.
    if (tail && tail->EndsMidLine()) {
      EndConverterLine();
    }
    return Failed(outcome, ConversionFailedMessage(format, rstFile, end, tail ? tail->Text() : std::string()));
  }
  outcome.succeeded = true;
  return outcome;
}
