// Loading a module: its one table is used only when it is of the version
// and size this build expects.
#include <gtest/gtest.h>

#include <string>

#include "platform/SharedModule.h"

namespace {

// Must match the layout of the table that the test module exports, header first, since the
// function pointer is read straight from the module's memory.
struct TestTable {
  ModuleTableHeader header;
  int (*answer)();
};

// The same header without the function pointer, which makes the type smaller than the exported
// table.
struct OlderTable {
  ModuleTableHeader header;
};

TEST(SharedModule, TheTableIsCheckedAtLoad) {
  std::string error;
  const auto module = SharedModule::Load(QUOREL_TABLE_MODULE, error);
  ASSERT_NE(module, nullptr) << error;

  const TestTable* table = module->ExportedTable<TestTable>("quorel_test_module", 7, error);
  ASSERT_NE(table, nullptr) << error;
  EXPECT_EQ(table->answer(), 42);

  struct Case {
    const char* name;
    const char* symbol;
    std::uint32_t version;
    bool olderLayout;
    const char* said;
  };
  const Case cases[] = {
      {"another version", "quorel_test_module", 8, false, "another version of Quorel (table 7, expected 8)"},
      {"same version, another size", "quorel_test_module", 7, true, "another version of Quorel"},
      {"no table", "quorel_window_module", 7, false, "it exports no quorel_window_module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the text of an earlier case cannot satisfy the search below.
    error.clear();
    // The table type is a template argument, fixed at compile time, so the flag has to choose
    // between two instantiations.
    const bool found = c.olderLayout ? module->ExportedTable<OlderTable>(c.symbol, c.version, error) != nullptr
                                     : module->ExportedTable<TestTable>(c.symbol, c.version, error) != nullptr;
    EXPECT_FALSE(found);
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

// The loader's own reason must reach the error text, not just a null result.
TEST(SharedModule, AMissingModuleSaysWhy) {
  std::string error;
  EXPECT_EQ(SharedModule::Load("/nonexistent/quorel-window.so", error), nullptr);
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
