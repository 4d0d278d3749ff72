#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/OutputFormats.h"
#include "config/FileConfigStore.h"

class wxCmdLineParser;

// Converts the document given on the command line, or opens the options
// window for it. Built twice: into the executable without the toolkit's GUI
// (conversions), and into the window module with it (window mode, which the
// executable hands over before the application starts).
class QuorelApp : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

 private:
  // Shows the options window and runs the main loop until it ends; returns
  // the exit status. Only the window module's build has a window to open.
  int RunOptionsWindow();

  std::string rstFile;
  bool shouldDoConfig = false;
  std::vector<const OutputFormat*> conversions;  // requested, in conversion order
  std::unique_ptr<FileConfigStore> config;

  std::string exeDir;
  bool conversionFailed = false;
  bool notifyDesktop = false;
};

wxDECLARE_APP(QuorelApp);
