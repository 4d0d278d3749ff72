/*
 * Gives an empty name for every signal number on Windows.
 */
#include "platform/Process.h"

std::string SignalName(int /*signal*/) { return {}; }
