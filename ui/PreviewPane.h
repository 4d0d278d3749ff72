#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "ui/StylePreview.h"

class wxStaticText;
class wxTextCtrl;

// The preview area of one page of the options window: a line saying what is
// shown, the converted document (drawn by a subclass) or the converter's
// message when it failed. Conversions begin only once the pane is activated,
// so that the window shows before any child starts.
class PreviewPane : public wxPanel {
 public:
  // `notice`, when not empty, is shown above the preview (e.g. that a sample
  // document stands in for the user's).
  PreviewPane(wxWindow* parent, const wxString& notice);
  ~PreviewPane() override;

  // Starts the state machine; the pane converts nothing before this.
  void Attach(StylePreview::Setup setup, std::unique_ptr<PreviewChildren> children);
  // The page's selection changed; "" when nothing is chosen.
  void Select(const std::string& style);
  // Begins previewing the latest selection (the page is shown, or the
  // window has time to spare).
  void Activate();
  // The page is on screen: views that cost much to create are made now.
  virtual void Reveal() {}
  // Ends a running conversion for good.
  void Shutdown();
  // Called once, when the first preview has finished (well or not).
  void WhenFirstDone(std::function<void()> callback) { firstDone = std::move(callback); }
  // Called once, when the pane has first been drawn on screen (or after two
  // seconds, should that never be reported): nothing of a preview then
  // competes with showing the window.
  void WhenOnScreen(std::function<void()> callback);

  const PreviewState& State() const;
  bool Active() const { return active; }
  int Conversions() const { return preview ? preview->Conversions() : 0; }
  // What the status line says, for tests and people alike.
  wxString StatusText() const;

 protected:
  // The subclass's view of a converted file, placed by SetView.
  void SetView(wxWindow* view);
  wxWindow* ViewHolder() const { return holder; }
  // Shows the converted file; false with `error` set when it cannot.
  virtual bool ShowOutput(const std::string& path, std::string& error) = 0;
  // Shows the current state once more (the view changed).
  void ShowAgain();

 private:
  void Present(const PreviewState& state);
  void OnFirstPaint(wxPaintEvent& event);
  void RunOnScreen();
  void ShowFailure(const wxString& title, const std::string& message);

  std::unique_ptr<StylePreview> preview;
  wxStaticText* status = nullptr;    // owned by the window hierarchy
  wxPanel* holder = nullptr;         // holds the subclass's view
  wxTextCtrl* failure = nullptr;     // the converter's message
  std::string selected;
  bool selectedSet = false;
  bool active = false;
  std::function<void()> firstDone;
  std::function<void()> onScreen;
  wxTimer onScreenLimit;
  bool drawn = false;
};

// Names a style for the status line; "" is the format's default.
wxString StyleForPeople(const std::string& style);
