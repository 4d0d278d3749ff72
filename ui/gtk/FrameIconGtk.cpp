#include "ui/FrameIcon.h"

// The desktop entry names the icon; the desktop shows it for the window.
void UseApplicationIcon(wxFrame* /*frame*/) {}
