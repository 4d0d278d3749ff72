#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "conversion/OutputFormats.h"

class Presenter;
struct ParsedCommandLine;

// What each application does from its start: the settings beside the
// executable, the command line, and the conversions asked for, in that order.
class QuorelRun {
 public:
  explicit QuorelRun(Presenter& presenter);

  // Loads the settings file and tells what the load met.
  void LoadSettings();
  void TakeCommandLine(const ParsedCommandLine& line);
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
  bool Watching() const { return watch; }
  const std::string& RstFile() const { return rstFile; }
  // The document chosen in place of a missing one.
  void UseDocument(const std::string& path) { rstFile = path; }
  const std::string& ExeDir() const { return exeDir; }
  FileConfigStore& Settings() { return *settings; }

 private:
  Presenter& presenter;
  std::string exeDir;
  std::unique_ptr<FileConfigStore> settings;
  std::string rstFile;
  std::vector<const OutputFormat*> conversions;  // requested, in conversion order
  bool notifyDesktop = false;
  bool watch = false;
  bool conversionFailed = false;
};
