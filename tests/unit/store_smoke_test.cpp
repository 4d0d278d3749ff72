/*
 * Checks that a store whose file does not exist reads as empty.
 */
#include <gtest/gtest.h>

#include "config/FileConfigStore.h"

TEST(FileConfigStoreSmoke, UnknownDocumentReadsEmpty) {
  FileConfigStore store("/nonexistent/config.xml");
  EXPECT_EQ(store.GetVar("a.rst", "pdf.style"), "");
  EXPECT_TRUE(store.Variables().empty());
}
