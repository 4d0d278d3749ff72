#pragma once

#include <string>

// Shows a modal message box with a single OK button and no owner window,
// where a display can be opened; otherwise does nothing. Each program links
// the implementation that suits it: the window module shows the dialog
// itself, the executable loads the window module for it, and tests record.
void ShowDesktopBox(const std::string& text, const std::string& caption);
