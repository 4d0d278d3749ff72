#pragma once

#include <string>

// Asks for a reStructuredText document with the system's file dialog; its
// path, or "" when none was chosen.
std::string AskForDocument();
