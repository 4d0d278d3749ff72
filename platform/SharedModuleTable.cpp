/*
 * Gets a module's table by calling the getter it exports, and hands the table out only when its
 * header matches what the caller was built with.
 */
#include "platform/SharedModule.h"

const ModuleTableHeader* SharedModule::TableHeader(const char* symbol, std::uint32_t version, std::size_t size,
                                                   std::string& error) const {
  using TableGetter = const ModuleTableHeader* (*)();
  const auto get = reinterpret_cast<TableGetter>(Symbol(symbol));  // NOLINT: a loader's address
  if (get == nullptr) {
    error = std::string("it exports no ") + symbol;
    return nullptr;
  }
  const ModuleTableHeader* const header = get();
  // The size catches a table whose layout differs under the same version number.
  if (header == nullptr || header->version != version || header->size != size) {
    error = "it is of another version of Quorel (table " + std::to_string(header != nullptr ? header->version : 0) +
            ", expected " + std::to_string(version) + ")";
    return nullptr;
  }
  return header;
}
