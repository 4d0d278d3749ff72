#pragma once

#include <cstdint>
#include <string>

#include <wx/panel.h>

#include "platform/SharedModule.h"

// A web page view for the HTML preview. WebKit costs a fifth of a second and
// some 50 MB as soon as it is loaded, before anything is shown, so the view
// lives in a module of its own (quorel-webview.so beside the executable)
// that is loaded only when the HTML page is first shown.
class WebPageView : public wxPanel {
 public:
  using wxPanel::wxPanel;
  // Shows `html`; relative links resolve against `baseUrl`. Links clicked in
  // the page lead nowhere: the view stays on the preview.
  virtual void ShowPage(const wxString& html, const wxString& baseUrl) = 0;
  // How many of the pages shown so far have finished loading.
  virtual int PagesLoaded() const = 0;
};

// What the web view module exports: one table, checked at load. Change
// the version with any change to the table or to WebPageView.
inline constexpr std::uint32_t kWebViewModuleVersion = 2;
inline constexpr char kWebViewModuleTableSymbol[] = "quorel_webview_module";

struct WebViewModuleTable {
  ModuleTableHeader header;
  // A new view, a child of `parent`.
  WebPageView* (*makeView)(wxWindow* parent);
};

// A view made by the module at `modulePath`, loaded on first use and kept
// for the process's life; null with `error` set when it cannot be loaded.
// The view belongs to `parent`, as any child window does.
WebPageView* MakeWebPageView(wxWindow* parent, const std::string& modulePath, std::string& error);
