#include <wx/frame.h>
#include <wx/iconbndl.h>

#include "ui/FrameIcon.h"

// The icon in quorel.exe's resources, in every size it holds: the title bar
// takes the small one, Alt+Tab and the taskbar the larger ones.
void UseApplicationIcon(wxFrame* frame) { frame->SetIcons(wxIconBundle("wxICON_AAA", nullptr)); }
