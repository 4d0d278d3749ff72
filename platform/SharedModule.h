#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The file name ending of a loadable module on this platform (".so").
extern const char kSharedModuleSuffix[];

// What a module exports: one table of entry points, found by one name and
// beginning with this header, so that the loader can tell a module of
// another build or version before it calls anything in it.
struct ModuleTableHeader {
  std::uint32_t version;
  std::uint32_t size;  // sizeof the whole table, as the module was built
};

// A shared library loaded at run time, and kept loaded for the rest of the
// process: what it registered with the toolkit must outlive every caller.
class SharedModule {
 public:
  // The module at `path`, or null with `error` saying why.
  static std::unique_ptr<SharedModule> Load(const std::string& path, std::string& error);

  // The table the module exports as `symbol`, when it has one of this
  // `version` and size; otherwise null with `error` saying why.
  template <typename Table>
  const Table* ExportedTable(const char* symbol, std::uint32_t version, std::string& error) const {
    const ModuleTableHeader* header = TableHeader(symbol, version, sizeof(Table), error);
    return reinterpret_cast<const Table*>(header);  // NOLINT: the header begins the table
  }

 private:
  explicit SharedModule(void* handle) : handle(handle) {}
  const ModuleTableHeader* TableHeader(const char* symbol, std::uint32_t version, std::size_t size,
                                       std::string& error) const;
  void* Symbol(const char* name) const;
  void* handle;
};
