// The web view module (quorel-webview.so): WebKit through the toolkit's
// wxWebView, loaded by the options window when the HTML page is first shown.
#include <wx/sizer.h>
#include <wx/webview.h>

#include "platform/ModuleExport.h"
#include "ui/WebPageView.h"

namespace {

class WebKitPageView : public WebPageView {
 public:
  explicit WebKitPageView(wxWindow* parent) : WebPageView(parent, wxID_ANY) {
    view = wxWebView::New(this, wxID_ANY);
    view->EnableContextMenu(false);
    view->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebKitPageView::OnNavigating, this);
    view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
      if (!base.empty() && event.GetURL().StartsWith(base)) {
        ++loaded;
      }
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    SetSizer(sizer);
  }

  void ShowPage(const wxString& html, const wxString& url) override {
    base = url;
    view->SetPage(html, url);
  }

  int PagesLoaded() const override { return loaded; }

 private:
  // Only the preview itself and places within it.
  void OnNavigating(wxWebViewEvent& event) {
    const wxString url = event.GetURL();
    if (url != base && !url.StartsWith(base + "#") && url != "about:blank") {
      event.Veto();
    }
  }

  wxWebView* view = nullptr;  // owned by the window hierarchy
  wxString base;
  int loaded = 0;
};

WebPageView* MakeView(wxWindow* parent) { return new WebKitPageView(parent); }

const WebViewModuleTable kTable = {{kWebViewModuleVersion, sizeof(WebViewModuleTable)}, MakeView};

}  // namespace

extern "C" QUOREL_EXPORT const ModuleTableHeader* quorel_webview_module() { return &kTable.header; }
