#include "ui/QuorelFrame.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/ConversionCommands.h"
#include "config/FileConfigStore.h"
#include "config/InstallationLayout.h"
#include "platform/StringBytes.h"
#include "ui/FastFillComboBox.h"
#include "ui/NotebookTabs.h"
#include "ui/PreviewPane.h"
#include "ui/StyleCatalogue.h"

namespace {

enum ButtonId { kSaveId = 1, kCancelId = 2 };

// GNOME's spacing: around and between groups, and between a label and its control.
constexpr int kGroupSpace = 12;
constexpr int kLabelSpace = 6;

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
  EVT_BUTTON(kSaveId, QuorelFrame::OnSave)
  EVT_BUTTON(kCancelId, QuorelFrame::OnCancel)
  EVT_CLOSE(QuorelFrame::OnClose)
  EVT_CHAR_HOOK(QuorelFrame::OnCharHook)
wxEND_EVENT_TABLE()
// clang-format on

QuorelFrame::QuorelFrame(FileConfigStore* config, std::string rstFile, const wxString& title, const wxPoint& pos,
                         const wxSize& size, std::string exeDir)
    : wxFrame(nullptr, wxID_ANY, title, pos, size),
      config(config),
      rstFile(std::move(rstFile)),
      exeDir(std::move(exeDir)) {
  previews = std::make_unique<WindowPreviews>(this->rstFile, this->exeDir, [](int status) { ExitWithStatus(status); });
  BuildContents();
  // The first preview starts once the window is up.
  CallAfter([this] { previews->PageShown(static_cast<size_t>(notebook->GetSelection())); });
}

// The previews' children end while their panes still exist.
QuorelFrame::~QuorelFrame() { previews->End(); }

void QuorelFrame::BuildContents() {
  notebook = new wxNotebook(this, wxID_ANY);

  auto* pdfPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  BuildPdfPage(pdfPage);
  notebook->AddPage(pdfPage, "PDF Conversion Options");

  auto* htmlPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  BuildHtmlPage(htmlPage);
  notebook->AddPage(htmlPage, "HTML Conversion Options");
  notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    previews->PageShown(static_cast<size_t>(event.GetSelection()));
    event.Skip();
  });

  // Wide enough that both tab titles show at once instead of scrolling.
  notebook->SetMinSize(wxSize(std::max(notebook->GetBestSize().GetWidth(), AllTabsWidth(notebook)), -1));

  auto* cancelButton = new wxButton(this, kCancelId, "&Cancel");
  auto* saveButton = new wxButton(this, kSaveId, "&Save");
  saveButton->SetDefault();

  auto* topSizer = new wxBoxSizer(wxVERTICAL);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(0, 0, 1);
  buttonRow->Add(cancelButton, wxSizerFlags().Border(wxRIGHT, kLabelSpace));
  buttonRow->Add(saveButton, 0);

  topSizer->Add(notebook, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxTOP, kGroupSpace));
  // The row spans the frame so that its flexible space pushes the buttons right.
  topSizer->Add(buttonRow, wxSizerFlags().Expand().Border(wxALL, kGroupSpace));

  // The smallest size shows both tab titles and a usable preview; the first
  // one leaves the preview room for a portrait page, as the screen allows.
  SetSizerAndFit(topSizer);
  const int screen = wxDisplay::GetFromWindow(this);
  const wxRect room = wxDisplay(screen == wxNOT_FOUND ? 0U : static_cast<unsigned>(screen)).GetClientArea();
  const int height = std::min(FromDIP(720), room.GetHeight() - 2 * GetPosition().y);
  SetSize(wxSize(GetSize().GetWidth(), std::max(GetSize().GetHeight(), height)));
}

void QuorelFrame::BuildPdfPage(wxPanel* page) {
  pdfStyleBox = BuildStylePage(page, "pdf", "json", kPdfStyleVar, "native.json", PreviewView::kPdfPage,
                               [this](const std::string& style, const std::string& output) {
                                 return PdfCommand(previews->Document(), style, exeDir, output);
                               });
}

void QuorelFrame::BuildHtmlPage(wxPanel* page) {
  htmlStyleBox = BuildStylePage(page, "html", "css", kHtmlStyleVar, "html4css1.css", PreviewView::kWebPage,
                                [this](const std::string& style, const std::string& output) {
                                  return HtmlCommand(previews->Document(), style, exeDir, output);
                                });
}

wxComboBox* QuorelFrame::BuildStylePage(wxPanel* page, const std::string& kind, const std::string& extension,
                                        const std::string& variable, const std::string& fallback, PreviewView view,
                                        StylePreview::CommandFor command) {
  auto* label = new wxStaticText(page, wxID_ANY, "Style:");
  auto* box = new FastFillComboBox(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxCB_READONLY | wxCB_DROPDOWN);
  wxArrayString names;
  for (const std::string& style : ListStyles(kind, extension, exeDir)) {
    names.Add(ToWx(style));
  }
  if (!names.IsEmpty()) {
    box->Append(names);  // all at once: one by one, GTK redoes the drop-down per item
  }
  const int match = box->FindString(ToWx(CurrentStyle(config, rstFile, variable, fallback)), false);
  if (match != wxNOT_FOUND) {
    box->SetSelection(match);
  }

  auto* styleRow = new wxBoxSizer(wxHORIZONTAL);
  styleRow->Add(label, wxSizerFlags().CenterVertical().Border(wxRIGHT, kLabelSpace));
  styleRow->Add(box, wxSizerFlags(1).CenterVertical());

  PreviewPane* const preview = previews->AddPane(page, view, std::move(command));
  preview->Select(SelectedText(box));
  box->Bind(wxEVT_COMBOBOX, [preview, box](wxCommandEvent& event) {
    preview->Select(SelectedText(box));
    event.Skip();
  });

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(styleRow, wxSizerFlags().Expand().Border(wxALL, kGroupSpace));
  column->Add(preview, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, kGroupSpace));
  page->SetSizer(column);
  return box;
}

void QuorelFrame::OnSave(wxCommandEvent& /*event*/) {
  previews->End();
  config->SetVar(rstFile, kPdfStyleVar, SelectedText(pdfStyleBox));
  config->SetVar(rstFile, kHtmlStyleVar, SelectedText(htmlStyleBox));
  ExitWithStatus(config->Save() ? 0 : 1);
}

void QuorelFrame::OnCancel(wxCommandEvent& /*event*/) { EndWindow(0); }

void QuorelFrame::OnClose(wxCloseEvent& event) {
  previews->End();
  event.Skip();  // the frame goes, and with the last window the program
}

// Escape cancels and Enter saves, wherever the focus is in the window; a
// focused button takes Enter itself. An open drop-down list has the keys to
// itself and never gets here.
void QuorelFrame::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.GetModifiers() == wxMOD_NONE) {
    wxCommandEvent click(wxEVT_BUTTON);
    if (key == WXK_ESCAPE) {
      OnCancel(click);
      return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && dynamic_cast<wxButton*>(FindFocus()) == nullptr) {
      OnSave(click);
      return;
    }
  }
  event.Skip();
}

void QuorelFrame::EndWindow(int status) {
  previews->End();
  ExitWithStatus(status);
}
