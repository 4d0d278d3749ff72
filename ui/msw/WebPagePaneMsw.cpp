#include "ui/WebPagePane.h"

// No web view runs here yet. (The header's signature, for the platform that has one.)
PreviewPane* NewWebPagePane(wxWindow* /*page*/, const wxString& /*notice*/,
                            PreviewPane::FailureText /*failureText*/,  // NOLINT(performance-unnecessary-value-param)
                            const WebViewPlaces& /*places*/, const std::string& /*modulePath*/) {
  return nullptr;
}

void SetWebPageFolder(PreviewPane* /*pane*/, const std::string& /*folder*/) {}
