// The in-memory store: lookups, recording, and the one refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "settings_said.h"
#include "test_files.h"

namespace {

// A store whose file does not exist; Save writes it in a folder of the test's own.
class SettingsStore : public testing::Test {
 protected:
  ScratchFolder folder{"quorel-store"};
  FileConfigStore store{folder.Path() + "/no such file.xml"};
};

TEST_F(SettingsStore, AMissingFileIsAnEmptyStoreAndNoProblem) {
  EXPECT_FALSE(std::filesystem::exists(store.Path()));
  EXPECT_TRUE(store.Variables().empty());
  EXPECT_TRUE(store.LoadProblems().empty());
}

TEST_F(SettingsStore, LookupOfUnknownDocumentIsEmptyAndAddsNothing) {
  EXPECT_EQ(store.GetVar("never.rst", "pdf.style"), "");
  Set(store, "known.rst", "pdf.style", "a.json");
  EXPECT_EQ(store.GetVar("known.rst", "html.style"), "");
  EXPECT_EQ(store.Variables(), (FileVariables{{"known.rst", {{"pdf.style", "a.json"}}}}));
}

TEST_F(SettingsStore, LaterValueReplacesEarlierAndEmptyValueIsKept) {
  Set(store, "a.rst", "pdf.style", "first.json");
  Set(store, "a.rst", "pdf.style", "second.json");
  Set(store, "a.rst", "html.style", "");
  EXPECT_EQ(store.GetVar("a.rst", "pdf.style"), "second.json");
  EXPECT_EQ(store.Variables(), (FileVariables{{"a.rst", {{"html.style", ""}, {"pdf.style", "second.json"}}}}));
}

TEST_F(SettingsStore, PathsAreKeptByteForByte) {
  Set(store, "Notes.rst", "pdf.style", "upper.json");
  Set(store, "notes.rst", "pdf.style", "lower.json");
  Set(store, "./notes.rst", "pdf.style", "dotted.json");
  Set(store, "caf\xE9.rst", "pdf.style", "latin1.json");
  EXPECT_EQ(store.GetVar("Notes.rst", "pdf.style"), "upper.json");
  EXPECT_EQ(store.GetVar("notes.rst", "pdf.style"), "lower.json");
  EXPECT_EQ(store.GetVar("./notes.rst", "pdf.style"), "dotted.json");
  EXPECT_EQ(store.GetVar("caf\xE9.rst", "pdf.style"), "latin1.json");
  EXPECT_EQ(store.GetVar("NOTES.rst", "pdf.style"), "");
  EXPECT_EQ(store.Variables().size(), 4U);
}

TEST_F(SettingsStore, EmptyDocumentPathIsRefusedEachTime) {
  const auto pdf = store.SetVar("", "pdf.style", "a.json");
  const auto html = store.SetVar("", "html.style", "a.css");
  ASSERT_TRUE(pdf.has_value());
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(Said({*pdf, *html}), (std::vector<std::string>{"error: bad rst file", "error: bad rst file"}));
  EXPECT_TRUE(store.Variables().empty());
  EXPECT_TRUE(store.Save().empty());
  EXPECT_TRUE(FileConfigStore(store.Path()).Variables().empty());
}

}  // namespace
