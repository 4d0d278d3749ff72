#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "ui/OptionsWindowHost.h"
#include "ui/WindowPreviews.h"

class FileConfigStore;
class wxComboBox;
class wxNotebook;
class wxPanel;

// The options window: one page per output format, each with a drop-down
// list of style sheets and a preview of the document in the chosen style,
// and Cancel and Save.
class QuorelFrame : public wxFrame {
 public:
  // The buttons' ids.
  enum ButtonId { kSaveId = 1, kCancelId = 2 };

  QuorelFrame(FileConfigStore* config, std::string rstFile, std::string exeDir, OptionsWindowHost host);
  ~QuorelFrame() override;

  void OnSave(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // Ends every preview's converter and removes their folder, for when the
  // window cannot close the usual way (the display gone).
  void EndPreviews();

 private:
  void BuildContents();
  wxComboBox* BuildStylePage(wxPanel* page, std::size_t index);
  void EndWindow(int status);

  FileConfigStore* config;  // the application's store, not owned
  std::string rstFile;
  std::string exeDir;
  OptionsWindowHost host;
  std::vector<wxComboBox*> styleBoxes;  // one per output format, in table order; owned by the window hierarchy
  std::unique_ptr<WindowPreviews> previews;
  wxNotebook* notebook = nullptr;  // owned by the window hierarchy
  bool saving = false;  // Save is in progress, perhaps waiting for the settings lock
  bool ending = false;  // Cancel, Escape, the close box or a signal ended the window

  wxDECLARE_EVENT_TABLE();
};
