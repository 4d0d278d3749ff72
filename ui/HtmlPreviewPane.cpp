#include "ui/HtmlPreviewPane.h"

#include <fstream>
#include <iterator>
#include <utility>

#include <wx/webview.h>

#include "platform/StringBytes.h"

HtmlPreviewPane::HtmlPreviewPane(wxWindow* parent, const wxString& notice, std::string documentFolder)
    : PreviewPane(parent, notice), documentFolder(std::move(documentFolder)) {
  ViewHolder()->SetMinSize(FromDIP(wxSize(200, 240)));
}

void HtmlPreviewPane::Reveal() {
  if (webView != nullptr) {
    return;
  }
  webView = wxWebView::New(ViewHolder(), wxID_ANY);
  webView->EnableContextMenu(false);
  webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &HtmlPreviewPane::OnNavigating, this);
  SetView(webView);
  ViewHolder()->Layout();
  if (!waitingFile.empty()) {
    std::string error;
    const std::string file = std::move(waitingFile);
    waitingFile.clear();
    Load(file, error);
  }
}

bool HtmlPreviewPane::ShowOutput(const std::string& path, std::string& error) {
  if (webView == nullptr) {
    waitingFile = path;
    return true;
  }
  return Load(path, error);
}

bool HtmlPreviewPane::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the converted page cannot be read";
    return false;
  }
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // From memory, with the document's folder as its base: the preview file
  // itself lives elsewhere, and the page may go with its folder at any time.
  webView->SetPage(ToWx(page), BaseUrl());
  shownFile = path;
  return true;
}

wxString HtmlPreviewPane::BaseUrl() const { return ToWx(FileUrl(documentFolder) + "/"); }

// Only the preview itself and places within it: a click on a link in the
// preview does not take the window elsewhere.
void HtmlPreviewPane::OnNavigating(wxWebViewEvent& event) {
  const wxString url = event.GetURL();
  const wxString base = BaseUrl();
  if (url != base && !url.StartsWith(base + "#") && url != "about:blank") {
    event.Veto();
  }
}
