#include "ui/HtmlPreviewPane.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "platform/StringBytes.h"
#include "ui/WebPageView.h"

HtmlPreviewPane::HtmlPreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText,
                                 std::string documentFolder, std::string modulePath)
    : PreviewPane(parent, notice, std::move(failureText)), documentFolder(std::move(documentFolder)), modulePath(std::move(modulePath)) {
  ViewHolder()->SetMinSize(FromDIP(wxSize(200, 240)));
}

void HtmlPreviewPane::Reveal() {
  if (revealed) {
    return;
  }
  revealed = true;
  webView = MakeWebPageView(ViewHolder(), modulePath, viewError);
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the converted page cannot be read";
    return false;
  }
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // From memory, with the document's folder as its base: the preview file
  // itself lives elsewhere, and the page may go with its folder at any time.
  webView->ShowPage(ToWx(page), ToWx(FileUrl(documentFolder) + "/"));
  shownFile = path;
  return true;
}
