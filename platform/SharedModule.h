#pragma once

#include <memory>
#include <string>

// A shared library loaded at run time, and kept loaded for the rest of the
// process: what it registered with the toolkit must outlive every caller.
class SharedModule {
 public:
  // The module at `path`, or null with `error` saying why.
  static std::unique_ptr<SharedModule> Load(const std::string& path, std::string& error);

  // The address of the exported symbol `name`, or null.
  void* Symbol(const char* name) const;

 private:
  explicit SharedModule(void* handle) : handle(handle) {}
  void* handle;
};
