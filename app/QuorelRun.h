#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "conversion/OutputFormats.h"

class Presenter;
class wxCmdLineParser;

// What each application does from its start: the settings beside the
// executable, the command line, and the conversions asked for, in that order.
class QuorelRun {
 public:
  explicit QuorelRun(Presenter& presenter);

  // Loads the settings file and tells what the load met.
  void LoadSettings();
  void TakeCommandLine(const wxCmdLineParser& parser);
  void RunConversions();
  // "--watch": the conversions, then again after each save of the document
  // (with the settings as they are then), until
  // a signal ends the program; returns only when the document can no longer
  // be followed (1).
  int WatchDocument();
  // Reads the settings file again, telling what the load meets when that differs from before.
  void ReloadSettings();
  // Waits for the user to act on the notifications sent, if any were.
  void Finish();

  // 1 when a conversion failed or was not run, otherwise 0.
  int ConversionStatus() const { return conversionFailed ? 1 : 0; }
  bool ShouldDoConfig() const { return shouldDoConfig; }
  bool Watching() const { return watch; }
  // Why the command line cannot be done, worded; "" when it can.
  const std::string& CommandLineError() const { return commandLineError; }
  const std::string& RstFile() const { return rstFile; }
  // The document chosen in place of a missing one.
  void UseDocument(const std::string& path) { rstFile = path; }
  const std::string& ExeDir() const { return exeDir; }
  FileConfigStore& Config() { return *config; }

 private:
  Presenter& presenter;
  std::string exeDir;
  std::unique_ptr<FileConfigStore> config;
  std::string rstFile;
  std::vector<const OutputFormat*> conversions;  // requested, in conversion order
  bool shouldDoConfig = false;
  bool notifyDesktop = false;
  bool watch = false;
  std::string commandLineError;
  bool conversionFailed = false;
};
