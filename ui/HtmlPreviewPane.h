#pragma once

#include "ui/PreviewPane.h"
#include "ui/WebPageView.h"

// The HTML page's preview: the converted page in a web view. The web view
// (its module, and a WebKit process of its own) is made only when the page
// is first shown; until then a finished conversion just waits.
class HtmlPreviewPane : public PreviewPane {
 public:
  // Relative links in the page (images) resolve against `documentFolder`,
  // as they would beside the document. `modulePath` is the web view module;
  // the view may also show files of `installationFolder` and keeps its own
  // in `workFolder`.
  HtmlPreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText, std::string documentFolder,
                  std::string modulePath, std::string installationFolder = std::string(),
                  std::string workFolder = std::string());

  void Reveal() override;
  // Where relative links resolve from the next page on.
  void SetDocumentFolder(const std::string& folder);

  bool HasWebView() const { return webView != nullptr; }
  // The converted file last handed to the web view.
  const std::string& ShownFile() const { return shownFile; }

 protected:
  bool ShowOutput(const std::string& path, std::string& error) override;

 private:
  WebViewPlaces places;
  std::string modulePath;
  WebPageView* webView = nullptr;  // owned by the window hierarchy
  bool revealed = false;
  std::string viewError;  // why there is no web view
  std::string shownFile;
};
