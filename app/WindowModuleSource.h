#pragma once

#include <string>

#include "app/WindowModuleTable.h"

// Where this platform's executable gets the window module's table from: a
// module loaded beside it, or its own code.

// The table, got on first use and kept; null with `error` saying why.
const WindowModuleTable* WindowTable(std::string& error);
// Whether WindowTable was asked for.
bool WindowTableInUse();
