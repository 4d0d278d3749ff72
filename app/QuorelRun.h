#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "conversion/OutputFormats.h"

class Presenter;
struct ParsedCommandLine;

// The conversions a command line asks for, and how they are told.
struct ConversionsAsked {
  std::string rstFile;
  std::string exeDir;
  std::vector<const OutputFormat*> formats;  // in conversion order
  bool notifyDesktop = false;
  bool watch = false;
};

// Runs each conversion asked for with `settings`, telling the user through
// `presenter` as each ends; 1 when a conversion failed or was not run,
// otherwise 0.
int RunConversions(const ConversionsAsked& asked, const FileConfigStore& settings, Presenter& presenter);

// What each application holds from its start: the settings beside the
// executable and what the command line asks for.
class QuorelRun {
 public:
  explicit QuorelRun(Presenter& presenter);

  // Loads the settings file and tells what the load met.
  void LoadSettings();
  void TakeCommandLine(const ParsedCommandLine& line);
  // "--watch": the conversions, then again after each save of the document
  // (with the settings as they are then), until
  // a signal ends the program; returns only when the document can no longer
  // be followed (1).
  int WatchDocument();
  // Reads the settings file again, telling what the load meets when that differs from before.
  void ReloadSettings();
  // Waits for the user to act on the notifications sent, if any were.
  void Finish();

  const ConversionsAsked& Asked() const { return asked; }
  bool Watching() const { return asked.watch; }
  const std::string& RstFile() const { return asked.rstFile; }
  // The document chosen in place of a missing one.
  void UseDocument(const std::string& path) { asked.rstFile = path; }
  const std::string& ExeDir() const { return asked.exeDir; }
  FileConfigStore& Settings() { return *settings; }

 private:
  Presenter& presenter;
  ConversionsAsked asked;
  std::unique_ptr<FileConfigStore> settings;
};
