#include "platform/SharedModule.h"

#include <windows.h>

#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"

const char kSharedModuleSuffix[] = ".dll";

std::unique_ptr<SharedModule> SharedModule::Load(const std::string& path, std::string& error) {
  // Only the module's own folder and the system's are searched for what it
  // needs, never the current folder.
  HMODULE const handle = LoadLibraryExW(WidePath(path).c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (handle == nullptr) {
    error = "cannot be loaded (Windows error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return std::unique_ptr<SharedModule>(new SharedModule(handle));  // NOLINT: private constructor
}

void* SharedModule::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));  // NOLINT: a loader's address
}
