// The cross-built toolkit's window: the kinds of controls Quorel's options
// window is made of. Once shown it prints where its style list and Save
// button are on the screen, for a test to point at them; Save writes the
// chosen style to the file named by --out and closes. Nobody answering
// within a minute ends it with status 3.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/cmdline.h>
#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdio>

namespace {

// The frame reports its outcome through a reference to the app's status, which must outlive it.
// Child windows belong to their parents and sizers to the windows they are set on, so the plain
// pointers kept here own nothing.
class SmokeFrame : public wxFrame {
 public:
  SmokeFrame(const wxString& out, int& status)
      : wxFrame(nullptr, wxID_ANY, "Quorel window check"), out_(out), status_(status) {
    auto* book = new wxNotebook(this, wxID_ANY);
    auto* page = new wxPanel(book);
    auto* grid = new wxGridBagSizer(6, 6);
    grid->Add(new wxStaticText(page, wxID_ANY, "Style:"), wxGBPosition(0, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    const wxString styles[] = {"html4css1.css", "dark.css", "print.css"};
    styles_ = new wxComboBox(page, wxID_ANY, styles[0], wxDefaultPosition, wxDefaultSize, 3, styles, wxCB_READONLY);
    grid->Add(styles_, wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND);
    grid->AddGrowableCol(1);
    page->SetSizer(grid);
    book->AddPage(page, "HTML");
    book->AddPage(new wxPanel(book), "PDF");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    save_ = new wxButton(this, wxID_SAVE, "Save");
    buttons->Add(save_, wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(book, wxSizerFlags(1).Expand().Border());
    column->Add(buttons, wxSizerFlags().Right().Border());
    SetSizerAndFit(column);
    SetSize(wxSize(420, 220));

    save_->Bind(wxEVT_BUTTON, &SmokeFrame::OnSave, this);
    // Button events travel up to the parent, so Cancel is caught on the frame by its id and needs
    // no pointer of its own. Closing this way leaves the status untouched.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CANCEL);
    shown_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Report(); });
    // The frame is not yet shown while it is being constructed, so the positions are read half a
    // second later, from the event loop.
    shown_.StartOnce(500);
    // Leaving the main loop without touching status_ is what makes the timeout end with the app's
    // initial value.
    giveUp_.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->Exit(); });
    giveUp_.StartOnce(60000);
  }

 private:
  void Report() {
    const auto centre = [](wxWindow* window) {
      // Screen coordinates, because the reader of this output points from outside the window. A
      // control at x = 100 with a width of 80 gives 140.
      const wxRect r = window->GetScreenRect();
      return wxString::Format("%d %d", r.x + r.width / 2, r.y + r.height / 2);
    };
    std::printf("styles %s\nsave %s\n", centre(styles_).utf8_str().data(), centre(save_).utf8_str().data());
    // Standard output is buffered when it goes to a pipe, and the program keeps running, so
    // without the flush a waiting reader would not get the positions.
    std::fflush(stdout);
  }

  // The window closes whether or not the file could be written; the status alone tells the two
  // apart.
  void OnSave(wxCommandEvent&) {
    wxFFile file(out_, "w");
    if (file.IsOpened() && file.Write(styles_->GetValue() + "\n")) {
      status_ = 0;
    }
    Close();
  }

  wxString out_;
  int& status_;
  wxComboBox* styles_ = nullptr;
  wxButton* save_ = nullptr;
  wxTimer shown_;
  wxTimer giveUp_;
};

class SmokeApp : public wxApp {
 public:
  bool OnInit() override {
    wxCmdLineParser parser(argc, argv);
    parser.AddOption("", "out", "file that Save writes");
    wxString out;
    // A missing --out counts as a bad command line. Returning false ends the program before OnRun,
    // so status_ plays no part in that exit code.
    if (parser.Parse(false) != 0 || !parser.Found("out", &out)) {
      return false;
    }
    (new SmokeFrame(out, status_))->Show();
    return true;
  }

  int OnRun() override {
    // The loop's own result is dropped, since the outcome is what the frame left in status_.
    wxApp::OnRun();
    return status_;
  }

 private:
  int status_ = 3;
};

}  // namespace

wxIMPLEMENT_APP(SmokeApp);
