#pragma once

class wxFrame;

// Gives a frame whose controls sit on it directly (no panel between) the
// background dialogs have on this toolkit.
void UseDialogBackground(wxFrame* frame);
