#pragma once

#include <string>
#include <vector>

#include <wx/frame.h>

#include "platform/ExecutablePath.h"

class FileConfigStore;
class wxComboBox;
class wxPanel;
struct OutputFormat;

// The options window: one page per output format, each with a drop-down
// list of style sheets, and Cancel and Save.
class QuorelFrame : public wxFrame {
 public:
  // The buttons' ids.
  enum ButtonId { kSaveId = 1, kCancelId = 2 };

  QuorelFrame(FileConfigStore* config, std::string rstFile, const wxString& title, const wxPoint& pos,
              const wxSize& size, std::string exeDir = ExecutableFolder());
  ~QuorelFrame() override = default;

  void OnSave(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

 private:
  void BuildContents();
  wxComboBox* BuildStylePage(wxPanel* page, const OutputFormat& format);

  FileConfigStore* config;  // the application's store, not owned
  std::string rstFile;
  std::vector<wxComboBox*> styleBoxes;  // one per output format, in table order; owned by the window hierarchy
  std::string exeDir;

  wxDECLARE_EVENT_TABLE();
};
