// The in-memory store: lookups, recording, and the one refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "platform/MessageBox.h"

namespace {

class SettingsStore : public testing::Test {
 protected:
  SettingsStore()
      : presenter([this](const std::string& text, const std::string& caption) {
          boxes.push_back(caption + ": " + text);
        }) {}

  std::vector<std::string> boxes;
  ScopedMessageBoxPresenter presenter;
  FileConfigStore store{std::string(QUOREL_FIXTURES) + "/settings/no such file.xml"};
};

TEST_F(SettingsStore, LookupOfUnknownDocumentIsEmptyAndAddsNothing) {
  EXPECT_EQ(store.GetVar("never.rst", "pdf.style"), "");
  store.SetVar("known.rst", "pdf.style", "a.json");
  EXPECT_EQ(store.GetVar("known.rst", "html.style"), "");
  EXPECT_EQ(store.Variables(), (FileVariables{{"known.rst", {{"pdf.style", "a.json"}}}}));
}

TEST_F(SettingsStore, LaterValueReplacesEarlierAndEmptyValueIsKept) {
  store.SetVar("a.rst", "pdf.style", "first.json");
  store.SetVar("a.rst", "pdf.style", "second.json");
  store.SetVar("a.rst", "html.style", "");
  EXPECT_EQ(store.GetVar("a.rst", "pdf.style"), "second.json");
  EXPECT_EQ(store.Variables(), (FileVariables{{"a.rst", {{"html.style", ""}, {"pdf.style", "second.json"}}}}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsStore, PathsAreKeptByteForByte) {
  store.SetVar("Notes.rst", "pdf.style", "upper.json");
  store.SetVar("notes.rst", "pdf.style", "lower.json");
  store.SetVar("./notes.rst", "pdf.style", "dotted.json");
  store.SetVar("caf\xE9.rst", "pdf.style", "latin1.json");
  EXPECT_EQ(store.GetVar("Notes.rst", "pdf.style"), "upper.json");
  EXPECT_EQ(store.GetVar("notes.rst", "pdf.style"), "lower.json");
  EXPECT_EQ(store.GetVar("./notes.rst", "pdf.style"), "dotted.json");
  EXPECT_EQ(store.GetVar("caf\xE9.rst", "pdf.style"), "latin1.json");
  EXPECT_EQ(store.GetVar("NOTES.rst", "pdf.style"), "");
  EXPECT_EQ(store.Variables().size(), 4U);
}

TEST_F(SettingsStore, EmptyDocumentPathIsRefusedWithABoxEachTime) {
  store.SetVar("", "pdf.style", "a.json");
  store.SetVar("", "html.style", "a.css");
  EXPECT_EQ(boxes, (std::vector<std::string>{"error: bad rst file", "error: bad rst file"}));
  EXPECT_TRUE(store.Variables().empty());
}

}  // namespace
