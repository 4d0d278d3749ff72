/*
 * Draws the state of one page's preview: a status line, then either the subclass's view or a
 * failure text, then the converter's complaints. ShowState is the way in; it keeps a copy of the
 * state, fills the complaint list and, for a finished conversion, asks the subclass's ShowOutput
 * to draw the file. The view and the failure text take turns in the same space, so showing one
 * goes with hiding the other. Separately, the first paint releases the callback given to
 * WhenDrawn.
 */
#include "ui/PreviewPane.h"

#include <utility>

#include <wx/dataview.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "messages/Said.h"
#include "platform/StringBytes.h"
#include "ui/AccessibleName.h"

namespace {

// A text of the catalogue naming what `named` (a widget's text) holds.
wxString SaidOf(const char* english, const wxString& named) { return ToWx(Fill(Said(english), {ToBytes(named)})); }

}  // namespace

wxString StyleForPeople(const std::string& style) {
  return style.empty() ? ToWx(Said("the default style"))
                       : SaidOf("\xe2\x80\x9c%1\xe2\x80\x9d", ToDisplayText(style));
}

PreviewPane::PreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText)
    : wxPanel(parent, wxID_ANY), failureText(std::move(failureText)) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  noticeText = new wxStaticText(this, wxID_ANY, notice, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
  noticeText->SetToolTip(notice);
  noticeText->SetMinSize(FromDIP(wxSize(120, -1)));  // cut short rather than widen the window
  column->Add(noticeText, wxSizerFlags().Expand().Border(wxBOTTOM, 6));
  noticeText->Show(!notice.empty());
  // This text stays through kIdle, which changes nothing, until a later state or SetStatus
  // replaces it.
  status = new wxStaticText(this, wxID_ANY, ToWx(Said("The preview follows in a moment.")), wxDefaultPosition, wxDefaultSize,
                            wxST_ELLIPSIZE_MIDDLE);
  status->SetMinSize(FromDIP(wxSize(120, -1)));
  column->Add(status, wxSizerFlags().Expand().Border(wxBOTTOM, 6));

  // The holder and the failure box below have the same proportion. A sizer gives hidden windows no
  // room, so whichever is shown gets the whole space.
  holder = new wxPanel(this, wxID_ANY);
  holder->SetSizer(new wxBoxSizer(wxVERTICAL));
  column->Add(holder, 1, wxEXPAND);

  failure = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY);
  column->Add(failure, 1, wxEXPAND);
  failure->Hide();

  // The converter's complaints about the document, where the writer can act
  // on them: a row opens the document at its line.
  const wxString title = ToWx(Said("The converter's messages about the document:"));
  complaintTitle = new wxStaticText(this, wxID_ANY, title);
  column->Add(complaintTitle, wxSizerFlags().Expand().Border(wxTOP, 6));
  complaintList = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxDV_SINGLE | wxDV_ROW_LINES);
  complaintList->AppendTextColumn(ToWx(Said("Severity")), wxDATAVIEW_CELL_INERT, FromDIP(80));
  complaintList->AppendTextColumn(ToWx(Said("Line")), wxDATAVIEW_CELL_INERT, FromDIP(50), wxALIGN_RIGHT);
  complaintList->AppendTextColumn(ToWx(Said("Message")), wxDATAVIEW_CELL_INERT, FromDIP(400));
  complaintList->SetMinSize(FromDIP(wxSize(120, 110)));
  complaintList->SetName(ToWx(Said("Converter messages")));
  SetAccessibleName(complaintList, ToWx(Said("The converter's messages about the document")));
  complaintList->SetToolTip(ToWx(Said("Double-click or press Enter to open the document at that line in your editor.")));
  complaintList->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &PreviewPane::OnComplaintActivated, this);
  column->Add(complaintList, wxSizerFlags().Expand().Border(wxTOP, 2));
  complaintTitle->Hide();
  complaintList->Hide();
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

// Replaces a callback still waiting. After the first paint the new one is queued rather than
// called here, so the caller can finish first.
void PreviewPane::WhenDrawn(std::function<void()> callback) {
  drawn = std::move(callback);
  if (painted) {
    CallAfter([this] { RunDrawn(); });
  }
}

void PreviewPane::OnFirstPaint(wxPaintEvent& /*event*/) {
  // A paint handler has to create a wxPaintDC even if it draws nothing; on Windows the area would
  // otherwise stay invalid and be painted again and again.
  const wxPaintDC dc(this);
  Unbind(wxEVT_PAINT, &PreviewPane::OnFirstPaint, this);
  painted = true;
  CallAfter([this] { RunDrawn(); });  // once the drawing is done
}

void PreviewPane::RunDrawn() {
  if (drawn) {
    // Emptied before the call, so the callback may itself call WhenDrawn without its new callback
    // being wiped, and a second queued RunDrawn finds nothing to do.
    const std::function<void()> callback = std::move(drawn);
    drawn = nullptr;
    callback();
  }
}

// The view must be a child of ViewHolder(), because the sizer it joins belongs to that window.
void PreviewPane::SetView(wxWindow* view) { holder->GetSizer()->Add(view, 1, wxEXPAND); }

// Set this before the first complaints arrive: severity words are written into the rows as they
// are built, and an unchanged list is not rebuilt.
void PreviewPane::SetComplaintActions(ComplaintActions actions) { complaintActions = std::move(actions); }

void PreviewPane::SetStatus(const wxString& text) { status->SetLabel(text); }

void PreviewPane::ShowComplaints(const std::vector<ConverterComplaint>& complaints) {
  // An unchanged list is left alone, which keeps the user's selection and scroll position. The
  // second test makes sure its visibility also fits.
  if (complaints == complaintsShown && complaintList->IsShown() == !complaints.empty()) {
    return;
  }
  complaintsShown = complaints;
  complaintList->DeleteAllItems();
  for (const ConverterComplaint& complaint : complaints) {
    const wxString severity =
        complaintActions.severityText ? ToDisplayText(complaintActions.severityText(complaint.severity)) : wxString();
    // A line of 0 or less means no known place in the document and leaves the cell blank.
    const wxString line = complaint.line > 0 ? wxString::Format("%d", complaint.line) : wxString();
    wxString message = ToDisplayText(complaint.message);
    // Each complaint has one row, so "first\nsecond" is shown as "first second".
    message.Replace("\n", " ");
    wxVector<wxVariant> row;
    row.push_back(wxVariant(severity));
    row.push_back(wxVariant(line));
    row.push_back(wxVariant(message));
    complaintList->AppendItem(row);
  }
  complaintTitle->Show(!complaints.empty());
  complaintList->Show(!complaints.empty());
  Layout();
}

void PreviewPane::OnComplaintActivated(wxDataViewEvent& event) {
  // Rows are appended in the order of complaintsShown and the columns are created without a sort
  // flag, so the row number is also the index there. An event without a valid item gives
  // wxNOT_FOUND, which the test below drops.
  const int row = complaintList->ItemToRow(event.GetItem());
  if (row >= 0 && static_cast<std::size_t>(row) < complaintsShown.size() && complaintActions.open) {
    complaintActions.open(complaintsShown[static_cast<std::size_t>(row)]);
  }
}

// ShowAgain passes the member `state` itself, so the parameter may be the very object assigned to
// here.
void PreviewPane::ShowState(const PreviewState& shown) {
  state = shown;
  // Only a finished conversion replaces the complaints; while converting, the earlier ones stay
  // beside the earlier preview they belong to.
  if (state.phase == PreviewState::Phase::kReady || state.phase == PreviewState::Phase::kFailed) {
    ShowComplaints(state.complaints);
  }
  switch (state.phase) {
    case PreviewState::Phase::kIdle:
      return;
    case PreviewState::Phase::kConverting:
      // The earlier preview stays until the new one is there.
      status->SetLabel(SaidOf("Converting with %1\xe2\x80\xa6", StyleForPeople(state.style)));
      // Called after the label is set, because a missing style's notice takes the label's place.
      ShowStyleNotice();
      return;
    case PreviewState::Phase::kReady: {
      std::string error;
      // A conversion can succeed and its file still not be drawable; that ends in the failure box
      // with the subclass's error.
      if (!ShowOutput(state.output, error)) {
        ShowFailure(SaidOf("Could not show the preview with %1:", StyleForPeople(state.style)), error);
        break;
      }
      status->SetLabel(SaidOf("Preview with %1", StyleForPeople(state.style)));
      ShowStyleNotice();
      failure->Hide();
      // An earlier failure may have hidden the holder, so it is shown again here.
      holder->Show();
      Layout();
      break;
    }
    case PreviewState::Phase::kFailed:
      // A style found nowhere is likely why it failed: said first.
      ShowFailure(SaidOf("Could not preview with %1:", StyleForPeople(state.style)),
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
  // The status line may be cut in the middle, so the tooltip carries the full notice. An empty
  // notice clears the one before.
  status->SetToolTip(notice);
}

void PreviewPane::ShowFailure(const wxString& title, const std::string& message) {
  status->SetLabel(title);
  // ChangeValue, unlike SetValue, sends no text event.
  failure->ChangeValue(ToDisplayText(message));
  holder->Hide();
  failure->Show();
  Layout();
}
