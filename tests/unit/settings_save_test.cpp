// Saving config.xml: the exact bytes written, and a load-then-save that
// changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "platform/MessageBox.h"
#include "test_files.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(QUOREL_FIXTURES) + "/settings/" + name; }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

class SettingsSave : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  ScratchFolder scratch{"quorel-settings"};
  const std::string folder = scratch.Path();
  const std::string configPath = folder + "/config.xml";
  std::vector<std::string> boxes;
  ScopedMessageBoxPresenter presenter{
      [this](const std::string& text, const std::string& caption) { boxes.push_back(caption + ": " + text); }};
};

TEST_F(SettingsSave, WritesTheGoldenBytes) {
  // An entry without variables only comes from a file.
  std::filesystem::copy_file(Fixture("entry_without_vars.xml"), configPath);
  FileConfigStore store(configPath);
  // Recorded out of order: the file is ordered by path, then by name.
  store.SetVar("line\nbreak\ttab\rcr.rst", "pdf.style", "v\nw\tx\ry.json");
  store.SetVar("caf\xC3\xA9/\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC.rst", "html.style", "\xC3\xB1" "and\xC3\xBA.css");
  store.SetVar("a & b <c> \"d\" 'e'.rst", "pdf.style", "x & y <z> \"q\" 'a'.json");
  store.SetVar("a & b <c> \"d\" 'e'.rst", "html.style", "h.css");
  store.SetVar(" spaced.rst ", "pdf.style", " padded ");
  store.SetVar("   ", "pdf.style", "s.json");
  store.SetVar("\nnewline.rst\n", "pdf.style", "n.json");
  ASSERT_EQ(store.Variables(), kGoldenVariables);

  EXPECT_TRUE(store.Save());

  EXPECT_EQ(ReadBytes(configPath), ReadBytes(Fixture("golden_save.xml")));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsSave, LoadThenSaveIsByteIdentical) {
  const std::string golden = ReadBytes(Fixture("golden_save.xml"));
  std::filesystem::copy_file(Fixture("golden_save.xml"), configPath);
  FileConfigStore store(configPath);
  EXPECT_EQ(store.Variables(), kGoldenVariables);

  EXPECT_TRUE(store.Save());

  EXPECT_EQ(ReadBytes(configPath), golden);
  EXPECT_EQ(FileConfigStore(configPath).Variables(), kGoldenVariables);
}

TEST_F(SettingsSave, EmptyStoreIsAnEmptyRootElement) {
  FileConfigStore store(configPath);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(ReadBytes(configPath), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quorel/>\n");
}

TEST_F(SettingsSave, EntriesLoadedAndNotTouchedAreWrittenAgain) {
  std::filesystem::copy_file(Fixture("later_entries_replace.xml"), configPath);
  FileConfigStore store(configPath);
  store.SetVar("c.rst", "html.style", "c.css");
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(ReadBytes(configPath),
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
