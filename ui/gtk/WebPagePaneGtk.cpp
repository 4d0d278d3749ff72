/*
 * Creates the HTML preview pane for callers that know only PreviewPane, and later hands it a
 * changed document folder; a null pane or one of another kind is left alone.
 */
#include "ui/WebPagePane.h"

#include <utility>

#include "ui/HtmlPreviewPane.h"

PreviewPane* NewWebPagePane(wxWindow* page, const wxString& notice, PreviewPane::FailureText failureText,
                            const WebViewPlaces& places, const std::string& modulePath) {
  return new HtmlPreviewPane(page, notice, std::move(failureText), places.documentFolder, modulePath,
                             places.installationFolder, places.workFolder);
}

void SetWebPageFolder(PreviewPane* pane, const std::string& folder) {
  if (auto* html = dynamic_cast<HtmlPreviewPane*>(pane)) {
    html->SetDocumentFolder(folder);
  }
}
