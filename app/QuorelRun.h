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
  // Waits for the user to act on the notifications sent, if any were.
  void Finish();

  // 1 when a conversion failed or was not run, otherwise 0.
  int ConversionStatus() const { return conversionFailed ? 1 : 0; }
  bool OptionsWindowRequested() const { return shouldDoConfig; }
  const std::string& RstFile() const { return rstFile; }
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
  bool conversionFailed = false;
};
