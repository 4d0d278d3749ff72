#include <wx/frame.h>
#include <wx/settings.h>

#include "ui/FrameBackground.h"

// A Windows frame is painted in the dark "application workspace" colour
// where no panel covers it.
void UseDialogBackground(wxFrame* frame) { frame->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)); }
