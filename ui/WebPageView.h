#pragma once

#include <cstdint>
#include <string>

#include <wx/panel.h>

#include "platform/SharedModule.h"
#include "ui/PreviewPagePolicy.h"

// A web page view for the HTML preview. WebKit costs a fifth of a second and
// some 50 MB as soon as it is loaded, before anything is shown, so the view
// lives in a module of its own (quorel-webview.so beside the executable)
// that is loaded only when the HTML page is first shown.
//
// It is a viewer, not a browser (see PreviewPagePolicy.h for what it may
// load): the page's scripts never run, nothing of it is kept on disk, and a
// link the user clicks opens in the desktop's own browser (a local folder
// not at all).
class WebPageView : public wxPanel {
 public:
  using wxPanel::wxPanel;
  // Shows the page in the file `pagePath`, loaded by its URI (never read
  // into this process), as if it lay in the document's folder.
  virtual void ShowPage(const std::string& pagePath) = 0;
  // The document's folder changed (the document took the sample's place):
  // pages shown from now on belong there.
  virtual void SetDocumentFolder(const std::string& folder) = 0;
  // How many of the pages shown so far have finished loading.
  virtual int PagesLoaded() const = 0;
};

// What the web view module exports: one table, checked at load. Change
// the version with any change to the table or to WebPageView.
inline constexpr std::uint32_t kWebViewModuleVersion = 3;
inline constexpr char kWebViewModuleTableSymbol[] = "quorel_webview_module";

struct WebViewModuleTable {
  ModuleTableHeader header;
  // A new view, a child of `parent`.
  WebPageView* (*makeView)(wxWindow* parent, const WebViewPlaces& places);
};

// A view made by the module at `modulePath`, loaded on first use and kept
// for the process's life; null with `error` set when it cannot be loaded.
// The view belongs to `parent`, as any child window does.
WebPageView* MakeWebPageView(wxWindow* parent, const std::string& modulePath, const WebViewPlaces& places,
                             std::string& error);
