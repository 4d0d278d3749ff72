#pragma once

#include <memory>
#include <string>

#include <wx/app.h>

#include "config/FileConfigStore.h"

class wxCmdLineParser;

// Converts the document given on the command line, or opens the options
// window for it.
class QuorelApp : public wxApp {
 public:
  bool Initialize(int& argc, wxChar** argv) override;
  void CleanUp() override;
  bool OnInit() override;
  int OnRun() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

 private:
  void ConvertToPdf();
  void ConvertToHtml();

  std::string rstFile;
  bool shouldDoConfig = false;
  bool shouldDoPdf = false;
  bool shouldDoHtml = false;
  std::unique_ptr<FileConfigStore> config;

  std::string exeDir;
  bool displayOpened = false;
  bool conversionFailed = false;
};

wxDECLARE_APP(QuorelApp);
