#include "ui/FrameBackground.h"

// GTK paints a frame with the theme's window background already.
void UseDialogBackground(wxFrame* /*frame*/) {}
