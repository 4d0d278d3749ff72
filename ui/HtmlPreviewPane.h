#pragma once

#include "ui/PreviewPane.h"

class wxWebView;
class wxWebViewEvent;

// The HTML page's preview: the converted page in a web view. The web view
// (a WebKit process of its own) is made only when the page is first shown;
// until then a finished conversion just waits.
class HtmlPreviewPane : public PreviewPane {
 public:
  // Relative links in the page (images) resolve against `documentFolder`,
  // as they would beside the document.
  HtmlPreviewPane(wxWindow* parent, const wxString& notice, std::string documentFolder);

  void Reveal() override;

  bool HasWebView() const { return webView != nullptr; }
  // The converted file last handed to the web view.
  const std::string& ShownFile() const { return shownFile; }

 protected:
  bool ShowOutput(const std::string& path, std::string& error) override;

 private:
  bool Load(const std::string& path, std::string& error);
  wxString BaseUrl() const;
  void OnNavigating(wxWebViewEvent& event);

  std::string documentFolder;
  wxWebView* webView = nullptr;  // owned by the window hierarchy
  std::string waitingFile;       // converted before the web view existed
  std::string shownFile;
};
