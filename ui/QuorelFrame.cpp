#include "ui/QuorelFrame.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "config/FileConfigStore.h"
#include "conversion/ConversionCommands.h"
#include "conversion/OutputFormats.h"
#include "messages/Said.h"
#include "platform/StringBytes.h"
#include "ui/FastFillComboBox.h"
#include "ui/FrameIcon.h"
#include "ui/NotebookTabs.h"
#include "conversion/StyleCatalogue.h"
#include "ui/WindowPages.h"

namespace {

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
  EVT_BUTTON(QuorelFrame::kSaveId, QuorelFrame::OnSave)
  EVT_BUTTON(QuorelFrame::kCancelId, QuorelFrame::OnCancel)
  EVT_CLOSE(QuorelFrame::OnClose)
  EVT_CHAR_HOOK(QuorelFrame::OnCharHook)
wxEND_EVENT_TABLE()
// clang-format on

QuorelFrame::QuorelFrame(FileConfigStore* config, std::string rstFile, std::string exeDir, OptionsWindowHost host)
    : wxFrame(nullptr, wxID_ANY, ToWx(Said("Quorel")), wxPoint(50, 50), wxDefaultSize),
      config(config),
      rstFile(std::move(rstFile)),
      exeDir(std::move(exeDir)),
      host(std::move(host)) {
  UseApplicationIcon(this);
  previews = std::make_unique<WindowPreviews>(this->rstFile, this->exeDir, [this](int status) {
    ending = true;
    ExitWithStatus(status);
  });
  BuildContents();
  // The first preview starts once the window is up.
  CallAfter([this] { previews->PageShown(static_cast<size_t>(notebook->GetSelection())); });
}

// The previews (members) end before the panes (child windows) go.
QuorelFrame::~QuorelFrame() = default;

void QuorelFrame::BuildContents() {
  // Everything on one panel, the frame's only child: the panel gives the
  // dialog background, moves the focus with Tab and takes the buttons'
  // mnemonics (Alt+S, Alt+C), which a frame does not on Windows.
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  notebook = new wxNotebook(panel, wxID_ANY);

  for (std::size_t index = 0; index < kOutputFormats.size(); ++index) {
    auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    styleBoxes.push_back(BuildStylePage(page, index));
    notebook->AddPage(page, ToWx(Said(kWindowPages[index].pageTitle)));
  }
  notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    previews->PageShown(static_cast<size_t>(event.GetSelection()));
    event.Skip();
  });

  // Wide enough that both tab titles show at once instead of scrolling.
  notebook->SetMinSize(wxSize(std::max(notebook->GetBestSize().GetWidth(), AllTabsWidth(notebook)), -1));

  auto* cancelButton = new wxButton(panel, kCancelId, ToWx(Said("&Cancel")));
  auto* saveButton = new wxButton(panel, kSaveId, ToWx(Said("&Save")));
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
  panel->SetSizer(topSizer);
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(panel, wxSizerFlags(1).Expand());
  SetSizerAndFit(frameSizer);
  const int screen = wxDisplay::GetFromWindow(this);
  const wxRect room = wxDisplay(screen == wxNOT_FOUND ? 0U : static_cast<unsigned>(screen)).GetClientArea();
  const int height = std::min(FromDIP(720), room.GetHeight() - 2 * GetPosition().y);
  SetSize(wxSize(GetSize().GetWidth(), std::max(GetSize().GetHeight(), height)));
}

wxComboBox* QuorelFrame::BuildStylePage(wxPanel* page, std::size_t index) {
  const OutputFormat& format = kOutputFormats[index];
  const WindowPage& windowPage = kWindowPages[index];
  auto* label = new wxStaticText(page, wxID_ANY, ToWx(Said("Style:")));
  auto* box = new FastFillComboBox(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxCB_READONLY | wxCB_DROPDOWN);
  wxArrayString names;
  for (const std::string& style : ListStyles(format.styleFolder, format.styleExtension, exeDir)) {
    names.Add(ToWx(style));
  }
  if (!names.IsEmpty()) {
    box->Append(names);  // all at once: one by one, GTK redoes the drop-down per item
  }
  const std::string recorded = config->GetVar(rstFile, format.variable);
  const int match = box->FindString(ToWx(StyleOrDefault(recorded, windowPage.preselected)), false);
  if (match != wxNOT_FOUND) {
    box->SetSelection(match);
  }
  // A recorded style found nowhere is previewed as a conversion would use
  // it, so that the page says it is not found.
  const std::string firstShown = match == wxNOT_FOUND && IsBareFileName(recorded) ? recorded : SelectedText(box);

  auto* styleRow = new wxBoxSizer(wxHORIZONTAL);
  styleRow->Add(label, wxSizerFlags().CenterVertical().Border(wxRIGHT, kLabelSpace));
  styleRow->Add(box, wxSizerFlags(1).CenterVertical());

  // A preview converts exactly as a conversion would, into its own file.
  wxWindow* const preview = previews->AddPane(
      page, format, windowPage.preview, [this, &format](const ResolvedStyle& style, const std::string& output) {
        return ConversionCommand(format, previews->Document(), style, exeDir, output);
      });
  previews->Select(index, firstShown);
  box->Bind(wxEVT_COMBOBOX, [this, index, box](wxCommandEvent& event) {
    previews->Select(index, SelectedText(box));
    event.Skip();
  });

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(styleRow, wxSizerFlags().Expand().Border(wxALL, kGroupSpace));
  column->Add(preview, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, kGroupSpace));
  page->SetSizer(column);
  return box;
}

void QuorelFrame::OnSave(wxCommandEvent& /*event*/) {
  if (saving) {
    return;  // a second click or Enter while the first Save waits
  }
  saving = true;
  previews->End();
  SettingsProblems problems;
  for (std::size_t i = 0; i < kOutputFormats.size(); ++i) {
    if (const auto refused = config->SetVar(rstFile, kOutputFormats[i].variable, SelectedText(styleBoxes[i]))) {
      problems.push_back(*refused);
    }
  }
  // While another Quorel holds the settings lock, the window repaints and
  // takes keys, clicks and signals; any of them may end it, which ends the
  // wait. Idle time and queued events wait, so nothing deletes the window
  // under this handler.
  LockWait wait;
  wait.keepAlive = [this] {
    if (wxEventLoopBase* const loop = wxEventLoopBase::GetActive()) {
      loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    }
    return !ending;
  };
  const SettingsProblems saveProblems = config->Save(wait);
  if (ending) {
    return;  // left during the wait: nothing was saved, and how it ended decides the status
  }
  problems.insert(problems.end(), saveProblems.begin(), saveProblems.end());
  ExitWithStatus(host.tellSettingsProblems(problems) ? 0 : 1);
}

void QuorelFrame::OnCancel(wxCommandEvent& /*event*/) { EndWindow(0); }

void QuorelFrame::OnClose(wxCloseEvent& event) {
  if (saving && event.CanVeto()) {
    // Save's wait runs inside this window's handler: the window stays until
    // the wait has stopped, and the program ends as the close box ends it.
    event.Veto();
    EndWindow(0);
    return;
  }
  ending = true;
  previews->End();
  event.Skip();  // the frame goes, and with the last window the program
}

namespace {

// A focused button takes Enter itself, and so does the complaints list,
// where it opens the document at the row's line (its focus may be on a
// window inside it).
bool TakesEnterItself(const wxWindow* focus) {
  if (dynamic_cast<const wxButton*>(focus) != nullptr) {
    return true;
  }
  for (const wxWindow* window = focus; window != nullptr && !window->IsTopLevel(); window = window->GetParent()) {
    if (dynamic_cast<const wxDataViewCtrl*>(window) != nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Escape cancels and Enter saves, wherever the focus is in the window, but
// for the controls above. An open drop-down list has the keys to itself and
// never gets here.
void QuorelFrame::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.GetModifiers() == wxMOD_NONE) {
    wxCommandEvent click(wxEVT_BUTTON);
    if (key == WXK_ESCAPE) {
      OnCancel(click);
      return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !TakesEnterItself(FindFocus())) {
      OnSave(click);
      return;
    }
  }
  event.Skip();
}

void QuorelFrame::EndPreviews() { previews->End(); }

void QuorelFrame::EndWindow(int status) {
  ending = true;
  previews->End();
  ExitWithStatus(status);
}
