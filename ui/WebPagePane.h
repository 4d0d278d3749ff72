#pragma once

#include <functional>
#include <string>

#include "ui/PreviewPagePolicy.h"
#include "ui/PreviewPane.h"

// Words why the converted page could not be opened outside the window
// (`error` from starting the program, or 0 when there is none for it).
using WebPageFailureText = std::function<std::string(const std::string& page, int error)>;

// The HTML page's preview area, where this platform's build has one; null
// where it has none (the page then says so in one line, and nothing is
// converted for it).
PreviewPane* NewWebPagePane(wxWindow* page, const wxString& notice, PreviewPane::FailureText failureText,
                            const WebViewPlaces& places, const std::string& modulePath,
                            WebPageFailureText openFailureText);
// Where relative links resolve from the next page on.
void SetWebPageFolder(PreviewPane* pane, const std::string& folder);
