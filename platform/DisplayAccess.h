#pragma once

// Whether the desktop's display can be opened (and is, from then on, for
// the toolkit to use).
bool CanOpenDisplay();
