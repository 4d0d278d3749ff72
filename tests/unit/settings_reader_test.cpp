// The streaming settings reader: which text of a <filename> is the path,
// what a malformed file leaves behind, and text cut across the pieces the
// parser is fed in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SettingsReader.h"
#include "config/SettingsWriter.h"

namespace {

// One file's bytes and what a read of them must give. The cases that end in NotSettings or
// Malformed expect no variables and no count, even when good entries come before the error.
struct ReaderCase {
  const char* name;
  std::string bytes;
  SettingsReadReport::Outcome result;
  FileVariables expected;
  int entriesWithoutPath;
};

using Outcome = SettingsReadReport::Outcome;

// Puts the body inside a valid prolog and root, so that a case differs from a good file in its
// body alone.
std::string Settings(const std::string& body) { return "<?xml version=\"1.0\"?>\n<quorel>" + body + "</quorel>\n"; }

// The malformed case keeps 120 of its 122 bytes: the text ends in "</quorel" while the second
// file-config is still open. The good a.rst entry ahead of the cut must not come out.
TEST(SettingsReader, ReadsAsTheFileSays) {
  const std::vector<ReaderCase> cases = {
      {"the path is the first text node alone",
       Settings("<file-config><filename> <!-- note -->a.rst</filename></file-config>"
                "<file-config><filename><x/>b<?pi?>c</filename></file-config>"
                "<file-config><filename><![CDATA[<d>]]>e</filename></file-config>"
                "<file-config><filename>f&amp;<![CDATA[g]]></filename></file-config>"),
       Outcome::Read, {{" ", {}}, {"b", {}}, {"<d>", {}}, {"f&", {}}}, 0},
      {"an empty CDATA section first is an empty path",
       Settings("<file-config><filename><![CDATA[]]>a.rst</filename></file-config>"), Outcome::Read, {}, 1},
      {"deeper elements do not count",
       Settings("<file-config><group><filename>a.rst</filename><var name=\"pdf.style\" value=\"x\"/></group>"
                "<filename>b.rst</filename><var name=\"html.style\" value=\"h.css\"><var name=\"no\"/></var>"
                "</file-config><group><file-config><filename>c.rst</filename></file-config></group>"),
       Outcome::Read, {{"b.rst", {{"html.style", "h.css"}}}}, 0},
      {"another root element",
       "<settings><file-config><filename>a.rst</filename><var/></file-config></settings>",
       Outcome::NotSettings, {}, 0},
      // Nothing read before the error is kept or reported.
      {"malformed after good entries",
       Settings("<file-config><filename>a.rst</filename><var value=\"x\"/></file-config><file-config>").substr(0, 120),
       Outcome::Malformed, {}, 0},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileVariables read;
    const SettingsReadReport report = ReadSettingsXml(c.bytes, read);
    EXPECT_EQ(report.outcome, c.result);
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(report.entriesWithoutPath, c.entriesWithoutPath);
  }
}

TEST(SettingsReader, ParseErrorIsReportedWithItsLine) {
  FileVariables read;
  const SettingsReadReport report = ReadSettingsXml("<quorel>\n<file-config>\n</quorel>", read);
  EXPECT_EQ(report.outcome, Outcome::Malformed);
  EXPECT_EQ(report.detail, "mismatched tag");
  EXPECT_EQ(report.line, 3);
  // For a foreign root element, detail holds the name of that element instead of a parser message.
  EXPECT_EQ(ReadSettingsXml("<html><body/></html>", read).detail, "html");
}

// A store of megabytes is parsed in pieces; paths and values cut at a piece's
// end read back whole.
TEST(SettingsReader, LargeStoreRoundTrips) {
  FileVariables store;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    // The run of d's is 0 to 96 long, so that piece ends fall at varying places within entries; i
    // = 100 gives "/docs/ddd&<100.rst". The number keeps paths distinct, and "&<" and the quotes
    // need escaping.
    store["/docs/" + std::string(static_cast<std::string::size_type>(i % 97), 'd') + "&<" + n + ".rst"] = {
        {"pdf.style", "style \"" + n + "\"\t.json"}};
  }
  std::vector<UnstorableEntry> unstorable;
  const std::string bytes = SettingsFileBytes(store, unstorable);
  // Guards the premise: below 3 MiB the store might no longer span several pieces.
  ASSERT_GT(bytes.size(), 3U << 20);
  FileVariables read;
  EXPECT_EQ(ReadSettingsXml(bytes, read).outcome, Outcome::Read);
  EXPECT_EQ(read, store);
  EXPECT_TRUE(unstorable.empty());
}

}  // namespace
