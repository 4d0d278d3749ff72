#include "platform/DisplayAccess.h"

// A Windows session always has its desktop, and it does not go away under
// a running program.
bool CanOpenDisplay() { return true; }

void WhenDisplayLost(std::function<void(const std::string& display)> /*lastWords*/) {}
