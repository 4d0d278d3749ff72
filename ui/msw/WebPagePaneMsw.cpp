#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "messages/Said.h"
#include "platform/AtomicFile.h"
#include "platform/IndependentPrograms.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/StringBytes.h"
#include "ui/BrowserPage.h"
#include "ui/WebPagePane.h"

namespace {

// A page larger than this goes to the browser as converted, its relative
// pictures unseen, rather than be held in memory twice.
constexpr std::uint64_t kLargestRebasedPage = 256ULL << 20;

// No web view can be shown here: none runs where the Windows build is
// tested, so none is shipped untested. The page is converted as on Linux,
// and the user opens it in the browser; the preview itself starts nothing.
class BrowserPagePane final : public PreviewPane {
 public:
  BrowserPagePane(wxWindow* parent, const wxString& notice, FailureText failureText, WebViewPlaces places,
                  WebPageFailureText openFailureText)
      : PreviewPane(parent, notice, std::move(failureText)),
        places(std::move(places)),
        openFailureText(std::move(openFailureText)) {
    auto* view = new wxPanel(ViewHolder());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(view, wxID_ANY,
                                 ToWx(Said("No web view on Windows yet:\nopen the converted page\nin your browser."))),
                wxSizerFlags().Border(wxALL, FromDIP(8)));
    openButton = new wxButton(view, wxID_ANY, ToWx(Said("&Open in Browser")));
    openButton->Disable();  // until a page is converted
    openButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenInBrowser(); });
    column->Add(openButton, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8)));
    view->SetSizer(column);
    SetView(view);
    ViewHolder()->SetMinSize(FromDIP(wxSize(200, 120)));
  }

  // The document took the sample's place: its folder is the pages' base from now on.
  void SetDocumentFolder(const std::string& folder) { places.documentFolder = folder; }

 protected:
  bool ShowOutput(const std::string& path, std::string& /*error*/) override {
    page = path;
    openButton->Enable();
    return true;
  }

 private:
  // The user's own action: the browser is theirs, and outlives the window.
  void OpenInBrowser() {
    const std::string opened = RebasedPage();
    const std::vector<std::string> command = DefaultApplicationCommand(opened);
    const int error = command.empty() ? 0 : StartIndependentProgram(command);
    if (command.empty() || error != 0) {
      SetStatus(ToDisplayText(openFailureText(opened, error)));
    }
  }

  // The page written anew in the private folder, its relative pictures and
  // links resolving in the document's folder as in a web view; the page as
  // converted should that fail.
  std::string RebasedPage() const {
    std::string html;
    if (places.workFolder.empty() || places.documentFolder.empty() ||
        ReadPlainFile(page, kLargestRebasedPage, html).state != PlainFileRead::State::Read) {
      return page;
    }
    const std::string rebased = JoinPath(places.workFolder, "browser-page.html");
    const FileResult written =
        WriteFileAtomically(rebased, BrowserPage(html, WindowsFileUrl(places.documentFolder, true),
                                                 WindowsFileUrl(rebased, false)));
    return written.Ok() ? rebased : page;
  }

  WebViewPlaces places;
  WebPageFailureText openFailureText;
  wxButton* openButton = nullptr;  // owned by the window hierarchy
  std::string page;                // the converted page last shown
};

}  // namespace

PreviewPane* NewWebPagePane(wxWindow* page, const wxString& notice, PreviewPane::FailureText failureText,
                            const WebViewPlaces& places, const std::string& /*modulePath*/,
                            WebPageFailureText openFailureText) {
  return new BrowserPagePane(page, notice, std::move(failureText), places, std::move(openFailureText));
}

void SetWebPageFolder(PreviewPane* pane, const std::string& folder) {
  if (auto* browserPage = dynamic_cast<BrowserPagePane*>(pane)) {
    browserPage->SetDocumentFolder(folder);
  }
}
