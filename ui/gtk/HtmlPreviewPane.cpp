#include "ui/HtmlPreviewPane.h"

#include <utility>

HtmlPreviewPane::HtmlPreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText,
                                 std::string documentFolder, std::string modulePath, std::string installationFolder,
                                 std::string workFolder)
    : PreviewPane(parent, notice, std::move(failureText)),
      places{std::move(documentFolder), std::move(installationFolder), std::move(workFolder)},
      modulePath(std::move(modulePath)) {
  ViewHolder()->SetMinSize(FromDIP(wxSize(200, 240)));
}

void HtmlPreviewPane::Reveal() {
  if (revealed) {
    return;
  }
  revealed = true;
  webView = MakeWebPageView(ViewHolder(), modulePath, places, viewError);
  if (webView != nullptr) {
    SetView(webView);
    ViewHolder()->Layout();
  }
  // A page converted before it was shown, or the reason none can be.
  ShowAgain();
}

bool HtmlPreviewPane::ShowOutput(const std::string& path, std::string& error) {
  if (!revealed) {
    return true;  // shown once the page is
  }
  if (webView == nullptr) {
    error = viewError;
    return false;
  }
  // By its URI: the page may be large, and WebKit reads it in its own process.
  webView->ShowPage(path);
  shownFile = path;
  return true;
}

void HtmlPreviewPane::SetDocumentFolder(const std::string& folder) {
  places.documentFolder = folder;
  if (webView != nullptr) {
    webView->SetDocumentFolder(folder);
  }
}
