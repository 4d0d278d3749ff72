#include "app/WindowModuleSource.h"

// The window module's own entry point, linked into the executable.
extern "C" const ModuleTableHeader* quorel_window_module();

// On Windows the toolkit is linked in statically: a module of its own would
// carry a second copy of the toolkit's base, with globals of its own, and
// the GUI libraries it would keep out of a conversion are the system's,
// loaded in every program anyway. The table is the same one.
const WindowModuleTable* WindowTable(std::string& /*error*/) {
  static const auto* const table = reinterpret_cast<const WindowModuleTable*>(quorel_window_module());  // NOLINT
  return table;
}

bool WindowTableInUse() { return true; }
