#pragma once

#include <memory>
#include <string>

#include <wx/frame.h>

#include "platform/ExecutablePath.h"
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
  QuorelFrame(FileConfigStore* config, std::string rstFile, const wxString& title, const wxPoint& pos,
              const wxSize& size, std::string exeDir = ExecutableFolder());
  ~QuorelFrame() override;

  void OnSave(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);

 private:
  void BuildContents();
  void BuildPdfPage(wxPanel* page);
  void BuildHtmlPage(wxPanel* page);
  wxComboBox* BuildStylePage(wxPanel* page, const std::string& kind, const std::string& extension,
                             const std::string& variable, const std::string& fallback, PreviewView view,
                             StylePreview::CommandFor command);
  void EndWindow(int status);

  FileConfigStore* config;  // the application's store, not owned
  std::string rstFile;
  wxComboBox* pdfStyleBox = nullptr;   // owned by the window hierarchy
  wxComboBox* htmlStyleBox = nullptr;  // owned by the window hierarchy
  std::string exeDir;
  std::unique_ptr<WindowPreviews> previews;
  wxNotebook* notebook = nullptr;  // owned by the window hierarchy

  wxDECLARE_EVENT_TABLE();
};
