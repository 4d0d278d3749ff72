#include "ui/PreviewPane.h"

#include <utility>

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/StringBytes.h"

wxString StyleForPeople(const std::string& style) {
  return style.empty() ? wxString("the default style")
                       : wxString::FromUTF8("\xe2\x80\x9c") + ToDisplayText(style) + wxString::FromUTF8("\xe2\x80\x9d");
}

PreviewPane::PreviewPane(wxWindow* parent, const wxString& notice) : wxPanel(parent, wxID_ANY) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  if (!notice.empty()) {
    auto* noticeText = new wxStaticText(this, wxID_ANY, notice, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    noticeText->SetToolTip(notice);
    noticeText->SetMinSize(FromDIP(wxSize(120, -1)));  // cut short rather than widen the window
    column->Add(noticeText, wxSizerFlags().Expand().Border(wxBOTTOM, 6));
  }
  status = new wxStaticText(this, wxID_ANY, "The preview follows in a moment.", wxDefaultPosition, wxDefaultSize,
                            wxST_ELLIPSIZE_MIDDLE);
  status->SetMinSize(FromDIP(wxSize(120, -1)));
  column->Add(status, wxSizerFlags().Expand().Border(wxBOTTOM, 6));

  holder = new wxPanel(this, wxID_ANY);
  holder->SetSizer(new wxBoxSizer(wxVERTICAL));
  column->Add(holder, 1, wxEXPAND);

  failure = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY);
  column->Add(failure, 1, wxEXPAND);
  failure->Hide();
  SetSizer(column);
  Bind(wxEVT_PAINT, &PreviewPane::OnFirstPaint, this);
}

// Children first: their `ended` callbacks point into this pane.
PreviewPane::~PreviewPane() { Shutdown(); }

void PreviewPane::Attach(StylePreview::Setup setup, std::unique_ptr<PreviewChildren> children) {
  preview = std::make_unique<StylePreview>(std::move(setup), std::move(children),
                                           [this](const PreviewState& state) { Present(state); });
}

void PreviewPane::Select(const std::string& style) {
  selected = style;
  selectedSet = true;
  if (active && preview) {
    preview->Select(style);
  }
}

void PreviewPane::Activate() {
  if (active) {
    return;
  }
  active = true;
  if (preview) {
    preview->Select(selectedSet ? selected : std::string());
  }
}

void PreviewPane::Shutdown() {
  if (preview) {
    preview->Shutdown();
  }
}

const PreviewState& PreviewPane::State() const {
  static const PreviewState kNothing;
  return preview ? preview->State() : kNothing;
}

wxString PreviewPane::StatusText() const { return status->GetLabel(); }

void PreviewPane::WhenOnScreen(std::function<void()> callback) {
  onScreen = std::move(callback);
  if (drawn) {
    CallAfter([this] { RunOnScreen(); });
    return;
  }
  onScreenLimit.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RunOnScreen(); });
  onScreenLimit.StartOnce(2000);
}

void PreviewPane::OnFirstPaint(wxPaintEvent& /*event*/) {
  const wxPaintDC dc(this);
  Unbind(wxEVT_PAINT, &PreviewPane::OnFirstPaint, this);
  drawn = true;
  CallAfter([this] { RunOnScreen(); });  // once the drawing is done
}

void PreviewPane::RunOnScreen() {
  onScreenLimit.Stop();
  if (onScreen) {
    const std::function<void()> callback = std::move(onScreen);
    onScreen = nullptr;
    callback();
  }
}

void PreviewPane::ShowAgain() {
  if (preview) {
    Present(preview->State());
  }
}

void PreviewPane::SetView(wxWindow* view) { holder->GetSizer()->Add(view, 1, wxEXPAND); }

void PreviewPane::Present(const PreviewState& state) {
  switch (state.phase) {
    case PreviewState::Phase::kIdle:
      return;
    case PreviewState::Phase::kConverting:
      // The earlier preview stays until the new one is there.
      status->SetLabel(wxString::FromUTF8("Converting with ") + StyleForPeople(state.style) +
                       wxString::FromUTF8("\xe2\x80\xa6"));
      return;
    case PreviewState::Phase::kReady: {
      std::string error;
      if (!ShowOutput(state.output, error)) {
        ShowFailure("Could not show the preview with " + StyleForPeople(state.style) + ":", error);
        break;
      }
      status->SetLabel("Preview with " + StyleForPeople(state.style));
      failure->Hide();
      holder->Show();
      Layout();
      break;
    }
    case PreviewState::Phase::kFailed:
      ShowFailure("Could not preview with " + StyleForPeople(state.style) + ":", state.message);
      break;
  }
  if (firstDone) {
    const std::function<void()> callback = std::move(firstDone);
    firstDone = nullptr;
    callback();
  }
}

void PreviewPane::ShowFailure(const wxString& title, const std::string& message) {
  status->SetLabel(title);
  failure->ChangeValue(ToDisplayText(message));
  holder->Hide();
  failure->Show();
  Layout();
}
