// A module exporting a table the way Quorel's modules do, for the loader's tests.
#include "platform/ModuleExport.h"
#include "platform/SharedModule.h"

namespace {

struct TestTable {
  ModuleTableHeader header;
  int (*answer)();
};

int Answer() { return 42; }

const TestTable kTable = {{7, sizeof(TestTable)}, Answer};

}  // namespace

extern "C" QUOREL_EXPORT const ModuleTableHeader* quorel_test_module() { return &kTable.header; }
