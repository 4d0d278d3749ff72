#include "ui/WebPagePane.h"

// No web view runs here yet.
PreviewPane* NewWebPagePane(wxWindow* /*page*/, const wxString& /*notice*/, PreviewPane::FailureText /*failureText*/,
                            const WebViewPlaces& /*places*/, const std::string& /*modulePath*/) {
  return nullptr;
}

void SetWebPageFolder(PreviewPane* /*pane*/, const std::string& /*folder*/) {}
