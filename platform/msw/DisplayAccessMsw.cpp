#include "platform/DisplayAccess.h"

// A Windows session always has its desktop, and it does not go away under
// a running program.
bool CanOpenDisplay() { return true; }

// NOLINTNEXTLINE(performance-unnecessary-value-param): the header's signature
void WhenDisplayLost(std::function<void(const std::string& display)> /*lastWords*/) {}
