#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "preview/StylePreview.h"

class wxDataViewEvent;
class wxDataViewListCtrl;
class wxStaticText;
class wxTextCtrl;

// The preview area of one page of the options window: a line saying what is
// shown, the converted document (drawn by a subclass) or the converter's
// message when it failed. It only draws what it is handed; when to convert
// is the PreviewScheduler's.
class PreviewPane : public wxPanel {
 public:
  // Words a failure for the area.
  using FailureText = std::function<std::string(const ConversionProblem& problem)>;

  // `notice`, when not empty, is shown above the preview (e.g. that a sample
  // document stands in for the user's).
  PreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText);

  // Shows the state of the page's preview.
  void ShowState(const PreviewState& state);
  // Shows `notice` above the preview in place of the one before; "" shows none.
  void SetNotice(const wxString& notice);
  wxString NoticeText() const;
  // How the list of the converter's complaints words a severity, and what
  // activating one of them (double-click, Enter) does.
  struct ComplaintActions {
    std::function<std::string(ComplaintSeverity severity)> severityText;
    std::function<void(const ConverterComplaint& complaint)> open;
  };
  void SetComplaintActions(ComplaintActions actions);
  // The list below the preview; hidden, taking no room, while it is empty.
  wxDataViewListCtrl* ComplaintList() const { return complaintList; }
  // Says why a complaint could not be opened, in the status line.
  void SetStatus(const wxString& text);
  // The page is on screen: views that cost much to create are made now.
  virtual void Reveal() {}
  // Called once, when the pane has first been drawn on screen.
  void WhenDrawn(std::function<void()> callback);

  // What the status line says, for tests and people alike.
  wxString StatusText() const;
  const PreviewState& State() const { return state; }

 protected:
  // The subclass's view of a converted file, placed by SetView.
  void SetView(wxWindow* view);
  wxWindow* ViewHolder() const { return holder; }
  // Shows the converted file; false with `error` set when it cannot.
  virtual bool ShowOutput(const std::string& path, std::string& error) = 0;
  // Shows the current state once more (the view changed).
  void ShowAgain() { ShowState(state); }

 private:
  void OnFirstPaint(wxPaintEvent& event);
  void RunDrawn();
  // The status line says when the chosen style is found nowhere.
  void ShowStyleNotice();
  void ShowFailure(const wxString& title, const std::string& message);
  void ShowComplaints(const std::vector<ConverterComplaint>& complaints);
  void OnComplaintActivated(wxDataViewEvent& event);

  FailureText failureText;
  PreviewState state;
  wxStaticText* noticeText = nullptr;  // owned by the window hierarchy
  wxStaticText* status = nullptr;
  wxPanel* holder = nullptr;       // holds the subclass's view
  wxTextCtrl* failure = nullptr;   // the converter's message
  wxStaticText* complaintTitle = nullptr;
  wxDataViewListCtrl* complaintList = nullptr;
  std::vector<ConverterComplaint> complaintsShown;  // in the list's order
  ComplaintActions complaintActions;
  std::function<void()> drawn;
  bool painted = false;
};

// Names a style for the status line; "" is the format's default.
wxString StyleForPeople(const std::string& style);
