#include "platform/DisplayNamed.h"

// A Windows session always has its desktop.
bool DisplayIsNamed() { return true; }
