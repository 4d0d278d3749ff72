#pragma once

#include <string>

#include "ui/PreviewPagePolicy.h"
#include "ui/PreviewPane.h"

// The HTML page's preview area, where this platform's build has one; null
// where it has none (the page then says so in one line, and nothing is
// converted for it).
PreviewPane* NewWebPagePane(wxWindow* page, const wxString& notice, PreviewPane::FailureText failureText,
                            const WebViewPlaces& places, const std::string& modulePath);
// Where relative links resolve from the next page on.
void SetWebPageFolder(PreviewPane* pane, const std::string& folder);
