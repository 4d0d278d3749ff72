#include "ui/QuorelFrame.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/OutputFormats.h"
#include "app/Presenter.h"
#include "config/FileConfigStore.h"
#include "platform/StringBytes.h"
#include "ui/FastFillComboBox.h"
#include "ui/NotebookTabs.h"
#include "ui/StyleCatalogue.h"

namespace {

std::string SelectedText(const wxComboBox* box) {
  const int selection = box->GetSelection();
  return selection == wxNOT_FOUND ? std::string() : ToBytes(box->GetString(static_cast<unsigned>(selection)));
}

// Ends the running loop (the main loop, unless a caller runs its own) with
// `status` as the program's exit status.
void ExitWithStatus(int status) {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    loop->ScheduleExit(status);
  } else {
    wxTheApp->ExitMainLoop();
  }
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(QuorelFrame, wxFrame)
  EVT_BUTTON(QuorelFrame::kSaveId, QuorelFrame::OnSave)
  EVT_BUTTON(QuorelFrame::kCancelId, QuorelFrame::OnCancel)
wxEND_EVENT_TABLE()
// clang-format on

QuorelFrame::QuorelFrame(FileConfigStore* config, std::string rstFile, const wxString& title, const wxPoint& pos,
                         const wxSize& size, std::string exeDir)
    : wxFrame(nullptr, wxID_ANY, title, pos, size),
      config(config),
      rstFile(std::move(rstFile)),
      exeDir(std::move(exeDir)) {
  BuildContents();
}

void QuorelFrame::BuildContents() {
  auto* notebook = new wxNotebook(this, wxID_ANY);

  for (const OutputFormat& format : kOutputFormats) {
    auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    styleBoxes.push_back(BuildStylePage(page, format));
    notebook->AddPage(page, format.pageTitle);
  }

  // Wide enough that both tab titles show at once instead of scrolling.
  notebook->SetMinSize(wxSize(std::max(notebook->GetBestSize().GetWidth(), AllTabsWidth(notebook)), -1));

  auto* cancelButton = new wxButton(this, kCancelId, "Cancel");
  auto* saveButton = new wxButton(this, kSaveId, "Save");

  auto* topSizer = new wxBoxSizer(wxVERTICAL);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(0, 0, 1);
  buttonRow->Add(cancelButton, 0);
  buttonRow->Add(saveButton, 0);

  topSizer->Add(notebook, 0);
  // The row spans the frame so that its flexible space pushes the buttons right.
  topSizer->Add(buttonRow, 0, wxEXPAND);

  SetSizerAndFit(topSizer);
}

wxComboBox* QuorelFrame::BuildStylePage(wxPanel* page, const OutputFormat& format) {
  auto* grid = new wxGridBagSizer(0, 0);
  grid->SetMinSize(300, 100);

  auto* label = new wxStaticText(page, wxID_ANY, "Style:");
  grid->Add(label, wxGBPosition(0, 0), wxGBSpan(1, 1));

  auto* box = new FastFillComboBox(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxCB_READONLY | wxCB_DROPDOWN);
  wxArrayString names;
  for (const std::string& style : ListStyles(format.styleFolder, format.styleExtension, exeDir)) {
    names.Add(ToWx(style));
  }
  if (!names.IsEmpty()) {
    box->Append(names);  // all at once: one by one, GTK redoes the drop-down per item
  }
  const int match =
      box->FindString(ToWx(StyleOrDefault(config->GetVar(rstFile, format.variable), format.windowDefault)), false);
  if (match != wxNOT_FOUND) {
    box->SetSelection(match);
  }
  grid->Add(box, wxGBPosition(0, 1), wxGBSpan(1, 1));

  page->SetSizer(grid);
  return box;
}

void QuorelFrame::OnSave(wxCommandEvent& /*event*/) {
  SettingsProblems problems;
  for (std::size_t i = 0; i < kOutputFormats.size(); ++i) {
    if (const auto refused = config->SetVar(rstFile, kOutputFormats[i].variable, SelectedText(styleBoxes[i]))) {
      problems.push_back(*refused);
    }
  }
  const SettingsProblems saveProblems = config->Save();
  problems.insert(problems.end(), saveProblems.begin(), saveProblems.end());
  ExitWithStatus(PresentSettingsProblems(problems) ? 0 : 1);
}

void QuorelFrame::OnCancel(wxCommandEvent& /*event*/) { ExitWithStatus(0); }
