#pragma once

class wxFrame;

// Gives a frame the application's icon, where the toolkit does not take it
// from the desktop by itself.
void UseApplicationIcon(wxFrame* frame);
