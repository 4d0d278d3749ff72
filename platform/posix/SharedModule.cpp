/*
 * Loads a shared library and looks up its symbols by name.
 */
#include "platform/SharedModule.h"

#include <dlfcn.h>

const char kSharedModuleSuffix[] = ".so";

std::unique_ptr<SharedModule> SharedModule::Load(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the symbols from libraries loaded later.
  void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* const reason = dlerror();
    error = reason != nullptr ? reason : "cannot be loaded";
    return nullptr;
  }
  return std::unique_ptr<SharedModule>(new SharedModule(handle));  // NOLINT: private constructor
}

void* SharedModule::Symbol(const char* name) const { return dlsym(handle, name); }
