#pragma once

// Whether the desktop's display can be opened (and is, from then on, for
// the toolkit to use).
bool CanOpenDisplay();

#include <functional>
#include <string>

// Should the display go away under the running program (the X server
// ended), `lastWords` runs with the display's name, and then the program
// ends with status 1 at once: the toolkit cannot go on without it.
void WhenDisplayLost(std::function<void(const std::string& display)> lastWords);
