#pragma once

#include <string>

#include <wx/frame.h>

#include "platform/ExecutablePath.h"

class FileConfigStore;
class wxComboBox;
class wxPanel;

// The options window: one page per output format, each with a drop-down
// list of style sheets, and Cancel and Save.
class QuorelFrame : public wxFrame {
 public:
  QuorelFrame(FileConfigStore* config, std::string rstFile, const wxString& title, const wxPoint& pos,
              const wxSize& size, std::string exeDir = ExecutableFolder());
  ~QuorelFrame() override = default;

  void OnSave(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

 private:
  void BuildContents();
  void BuildPdfPage(wxPanel* page);
  void BuildHtmlPage(wxPanel* page);
  wxComboBox* BuildStylePage(wxPanel* page, const std::string& kind, const std::string& extension,
                             const std::string& variable, const std::string& fallback);

  FileConfigStore* config;  // the application's store, not owned
  std::string rstFile;
  wxComboBox* pdfStyleBox = nullptr;   // owned by the window hierarchy
  wxComboBox* htmlStyleBox = nullptr;  // owned by the window hierarchy
  std::string exeDir;

  wxDECLARE_EVENT_TABLE();
};
