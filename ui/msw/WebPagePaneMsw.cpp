#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/IndependentPrograms.h"
#include "platform/StringBytes.h"
#include "ui/WebPagePane.h"

namespace {

// No web view can be shown here: none runs where the Windows build is
// tested, so none is shipped untested. The page is converted as on Linux,
// and the user opens it in the browser; the preview itself starts nothing.
class BrowserPagePane final : public PreviewPane {
 public:
  BrowserPagePane(wxWindow* parent, const wxString& notice, FailureText failureText,
                  WebPageFailureText openFailureText)
      : PreviewPane(parent, notice, std::move(failureText)), openFailureText(std::move(openFailureText)) {
    auto* view = new wxPanel(ViewHolder());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(view, wxID_ANY,
                                 "No web view on Windows yet:\nopen the converted page\nin your browser."),
                wxSizerFlags().Border(wxALL, FromDIP(8)));
    openButton = new wxButton(view, wxID_ANY, "&Open in Browser");
    openButton->Disable();  // until a page is converted
    openButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenInBrowser(); });
    column->Add(openButton, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8)));
    view->SetSizer(column);
    SetView(view);
    ViewHolder()->SetMinSize(FromDIP(wxSize(200, 120)));
  }

 protected:
  bool ShowOutput(const std::string& path, std::string& /*error*/) override {
    page = path;
    openButton->Enable();
    return true;
  }

 private:
  // The user's own action: the browser is theirs, and outlives the window.
  void OpenInBrowser() {
    const std::vector<std::string> command = DefaultApplicationCommand(page);
    const int error = command.empty() ? 0 : StartIndependentProgram(command);
    if (command.empty() || error != 0) {
      SetStatus(ToDisplayText(openFailureText(page, error)));
    }
  }

  WebPageFailureText openFailureText;
  wxButton* openButton = nullptr;  // owned by the window hierarchy
  std::string page;                // the converted page last shown
};

}  // namespace

PreviewPane* NewWebPagePane(wxWindow* page, const wxString& notice, PreviewPane::FailureText failureText,
                            const WebViewPlaces& /*places*/, const std::string& /*modulePath*/,
                            WebPageFailureText openFailureText) {
  return new BrowserPagePane(page, notice, std::move(failureText), std::move(openFailureText));
}

// The page opens from the private folder, where it was converted.
void SetWebPageFolder(PreviewPane* /*pane*/, const std::string& /*folder*/) {}
