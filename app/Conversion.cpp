#include "app/Conversion.h"

#include "app/ConversionCommands.h"
#include "app/Messages.h"
#include "app/Presenter.h"
#include "config/FileConfigStore.h"
#include "process/CommandRunner.h"

bool Convert(const OutputFormat& format, const std::string& rstFile, const FileConfigStore& config,
             const std::string& exeDir) {
  if (rstFile.empty()) {
    return true;
  }
  const std::string recorded = config.GetVar(rstFile, format.variable);
  if (!IsBareFileName(recorded)) {
    Present(StyleNotAFileNameMessage(format, rstFile, recorded));
    return false;
  }
  const CommandLine command = ConversionCommand(format, rstFile, recorded, exeDir);
  const ProgramEnd end = RunCommand(command);
  if (!end.Started()) {
    Present(StartFailedMessage(command, end.startError));
    return false;
  }
  if (!end.Succeeded()) {
    Present(ConversionFailedMessage(format, rstFile, end));
    return false;
  }
  return true;
}
