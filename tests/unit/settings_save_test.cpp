// Saving config.xml: the exact bytes written, and a load-then-save that
// changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "settings_said.h"
#include "test_files.h"

namespace {

// QUOREL_FIXTURES must be defined by the build as a string naming the fixtures' folder.
std::string Fixture(const std::string& name) { return std::string(QUOREL_FIXTURES) + "/settings/" + name; }

// What golden_save.xml holds: paths and values that need escaping, paths
// of or around whitespace, non-ASCII UTF-8, and an entry without variables.
const FileVariables kGoldenVariables = {
    {"\nnewline.rst\n", {{"pdf.style", "n.json"}}},
    {"   ", {{"pdf.style", "s.json"}}},
    {" spaced.rst ", {{"pdf.style", " padded "}}},
    {"a & b <c> \"d\" 'e'.rst", {{"html.style", "h.css"}, {"pdf.style", "x & y <z> \"q\" 'a'.json"}}},
    {"bare.rst", {}},
    {"caf\xC3\xA9/\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC.rst", {{"html.style", "\xC3\xB1" "and\xC3\xBA.css"}}},
    {"line\nbreak\ttab\rcr.rst", {{"pdf.style", "v\nw\tx\ry.json"}}},
};

// Gives each test a scratch folder of its own. No config.xml is in it until the test copies a
// fixture there or saves.
class SettingsSave : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty folder name, configPath
  // would be "/config.xml", at the root of the file system.
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  // The three members are initialized in this order, each from the one before it, so they cannot
  // be reordered.
  ScratchFolder scratch{"quorel-settings"};
  const std::string folder = scratch.Path();
  const std::string configPath = folder + "/config.xml";
};

// Builds the golden content from one loaded entry and recorded ones, then compares the saved file
// with the fixture byte for byte.
TEST_F(SettingsSave, WritesTheGoldenBytes) {
  // An entry without variables only comes from a file.
  std::filesystem::copy_file(Fixture("entry_without_vars.xml"), configPath);
  // Constructed after the copy: bare.rst, which no call below records, can come only from that
  // file.
  FileConfigStore store(configPath);
  // Recorded out of order: the file is ordered by path, then by name.
  Set(store, "line\nbreak\ttab\rcr.rst", "pdf.style", "v\nw\tx\ry.json");
  Set(store, "caf\xC3\xA9/\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC.rst", "html.style", "\xC3\xB1" "and\xC3\xBA.css");
  Set(store, "a & b <c> \"d\" 'e'.rst", "pdf.style", "x & y <z> \"q\" 'a'.json");
  Set(store, "a & b <c> \"d\" 'e'.rst", "html.style", "h.css");
  Set(store, " spaced.rst ", "pdf.style", " padded ");
  Set(store, "   ", "pdf.style", "s.json");
  Set(store, "\nnewline.rst\n", "pdf.style", "n.json");
  // Checked before saving, so that a wrong store is told apart from a wrong writer.
  ASSERT_EQ(store.Variables(), kGoldenVariables);

  EXPECT_TRUE(store.Save().empty());

  EXPECT_EQ(ReadWhole(configPath), ReadWhole(Fixture("golden_save.xml")));
}

// Covers what comparing variables alone would miss, such as changed indentation, escaping or order
// in the rewritten file.
TEST_F(SettingsSave, LoadThenSaveIsByteIdentical) {
  // Read from the fixture itself, which the save does not touch.
  const std::string golden = ReadWhole(Fixture("golden_save.xml"));
  std::filesystem::copy_file(Fixture("golden_save.xml"), configPath);
  FileConfigStore store(configPath);
  EXPECT_EQ(store.Variables(), kGoldenVariables);

  EXPECT_TRUE(store.Save().empty());

  EXPECT_EQ(ReadWhole(configPath), golden);
  // A second store on the same path shows that the saved bytes also load back to the same
  // variables.
  EXPECT_EQ(FileConfigStore(configPath).Variables(), kGoldenVariables);
}

// With no entries the root is written as a self-closing element, and the save creates the file
// that was not there.
TEST_F(SettingsSave, EmptyStoreIsAnEmptyRootElement) {
  FileConfigStore store(configPath);
  EXPECT_TRUE(store.Save().empty());
  EXPECT_EQ(ReadWhole(configPath), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quorel/>\n");
}

TEST_F(SettingsSave, EntriesLoadedAndNotTouchedAreWrittenAgain) {
  std::filesystem::copy_file(Fixture("later_entries_replace.xml"), configPath);
  FileConfigStore store(configPath);
  // Only c.rst is recorded here, so a.rst and b.rst in the saved text come from the loaded file.
  // Writing just the changes would lose them.
  Set(store, "c.rst", "html.style", "c.css");
  EXPECT_TRUE(store.Save().empty());
  EXPECT_EQ(ReadWhole(configPath),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<quorel>\n"
            "  <file-config>\n"
            "    <filename>a.rst</filename>\n"
            "    <var name=\"pdf.style\" value=\"second.json\"/>\n"
            "  </file-config>\n"
            "  <file-config>\n"
            "    <filename>b.rst</filename>\n"
            "    <var name=\"pdf.style\" value=\"two.json\"/>\n"
            "  </file-config>\n"
            "  <file-config>\n"
            "    <filename>c.rst</filename>\n"
            "    <var name=\"html.style\" value=\"c.css\"/>\n"
            "  </file-config>\n"
            "</quorel>\n");
}

}  // namespace
