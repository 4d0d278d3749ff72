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

PreviewPane::PreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText)
    : wxPanel(parent, wxID_ANY), failureText(std::move(failureText)) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  noticeText = new wxStaticText(this, wxID_ANY, notice, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
  noticeText->SetToolTip(notice);
  noticeText->SetMinSize(FromDIP(wxSize(120, -1)));  // cut short rather than widen the window
  column->Add(noticeText, wxSizerFlags().Expand().Border(wxBOTTOM, 6));
  noticeText->Show(!notice.empty());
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

wxString PreviewPane::StatusText() const { return status->GetLabel(); }

wxString PreviewPane::NoticeText() const { return noticeText->IsShown() ? noticeText->GetLabel() : wxString(); }

void PreviewPane::SetNotice(const wxString& notice) {
  noticeText->SetLabel(notice);
  noticeText->SetToolTip(notice);
  noticeText->Show(!notice.empty());
  Layout();
}

void PreviewPane::WhenDrawn(std::function<void()> callback) {
  drawn = std::move(callback);
  if (painted) {
    CallAfter([this] { RunDrawn(); });
  }
}

void PreviewPane::OnFirstPaint(wxPaintEvent& /*event*/) {
  const wxPaintDC dc(this);
  Unbind(wxEVT_PAINT, &PreviewPane::OnFirstPaint, this);
  painted = true;
  CallAfter([this] { RunDrawn(); });  // once the drawing is done
}

void PreviewPane::RunDrawn() {
  if (drawn) {
    const std::function<void()> callback = std::move(drawn);
    drawn = nullptr;
    callback();
  }
}

void PreviewPane::SetView(wxWindow* view) { holder->GetSizer()->Add(view, 1, wxEXPAND); }

void PreviewPane::ShowState(const PreviewState& shown) {
  state = shown;
  switch (state.phase) {
    case PreviewState::Phase::kIdle:
      return;
    case PreviewState::Phase::kConverting:
      // The earlier preview stays until the new one is there.
      status->SetLabel(wxString::FromUTF8("Converting with ") + StyleForPeople(state.style) +
                       wxString::FromUTF8("\xe2\x80\xa6"));
      ShowStyleNotice();
      return;
    case PreviewState::Phase::kReady: {
      std::string error;
      if (!ShowOutput(state.output, error)) {
        ShowFailure("Could not show the preview with " + StyleForPeople(state.style) + ":", error);
        break;
      }
      status->SetLabel("Preview with " + StyleForPeople(state.style));
      ShowStyleNotice();
      failure->Hide();
      holder->Show();
      Layout();
      break;
    }
    case PreviewState::Phase::kFailed:
      // A style found nowhere is likely why it failed: said first.
      ShowFailure("Could not preview with " + StyleForPeople(state.style) + ":",
                  state.styleMissing ? failureText(state.styleNotice) + "\n\n" + failureText(state.problem)
                                     : failureText(state.problem));
      break;
  }
}

void PreviewPane::ShowStyleNotice() {
  const wxString notice = state.styleMissing ? ToDisplayText(failureText(state.styleNotice)) : wxString();
  if (!notice.empty()) {
    status->SetLabel(notice);
  }
  status->SetToolTip(notice);
}

void PreviewPane::ShowFailure(const wxString& title, const std::string& message) {
  status->SetLabel(title);
  failure->ChangeValue(ToDisplayText(message));
  holder->Hide();
  failure->Show();
  Layout();
}
