/*
 * Loads the window module on the first WindowTable call and hands out the same table from then on.
 */
#include <memory>

#include "app/WindowModuleSource.h"
#include "conversion/InstallationLayout.h"
#include "platform/ExecutablePath.h"
#include "platform/SharedModule.h"

// The module holds the GUI libraries, so that a conversion never loads them.
namespace {

struct LoadedWindowModule {
  // Owned by the static result below, so the module object lives until exit, as long as callers
  // may use the table.
  std::unique_ptr<SharedModule> module;
  const WindowModuleTable* table = nullptr;
  std::string error;
};

bool& ModuleWasLoaded() {
  static bool loaded = false;
  return loaded;
}

}  // namespace

const WindowModuleTable* WindowTable(std::string& error) {
  // Runs once, failure included: without a module, later calls return null and the same error
  // again, with no retry.
  static const LoadedWindowModule loaded = [] {
    LoadedWindowModule result;
    result.module = SharedModule::Load(WindowModulePath(ExecutableFolder()), result.error);
    if (result.module) {
      result.table = result.module->ExportedTable<WindowModuleTable>(kWindowModuleTableSymbol, kWindowModuleVersion,
                                                                     result.error);
    }
    return result;
  }();
  ModuleWasLoaded() = true;
  error = loaded.error;
  return loaded.table;
}

// Asking this never starts the load; it turns true once WindowTable has run.
bool WindowTableInUse() { return ModuleWasLoaded(); }
