// The streaming settings reader: which text of a <filename> is the path,
// what a malformed file leaves behind, and text cut across the pieces the
// parser is fed in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/log.h>

#include "config/SettingsReader.h"
#include "config/SettingsWriter.h"
#include "platform/MessageBox.h"

namespace {

struct ReaderCase {
  const char* name;
  std::string bytes;
  SettingsReadResult result;
  FileVariables expected;
  std::vector<std::string> boxes;
};

std::string Settings(const std::string& body) { return "<?xml version=\"1.0\"?>\n<quorel>" + body + "</quorel>\n"; }

TEST(SettingsReader, ReadsAsTheFileSays) {
  const std::vector<ReaderCase> cases = {
      {"the path is the first text node alone",
       Settings("<file-config><filename> <!-- note -->a.rst</filename></file-config>"
                "<file-config><filename><x/>b<?pi?>c</filename></file-config>"
                "<file-config><filename><![CDATA[<d>]]>e</filename></file-config>"
                "<file-config><filename>f&amp;<![CDATA[g]]></filename></file-config>"),
       SettingsReadResult::Read, {{" ", {}}, {"b", {}}, {"<d>", {}}, {"f&", {}}}, {}},
      {"an empty CDATA section first is an empty path",
       Settings("<file-config><filename><![CDATA[]]>a.rst</filename></file-config>"), SettingsReadResult::Read, {},
       {"no file name, not saving vars"}},
      {"deeper elements do not count",
       Settings("<file-config><group><filename>a.rst</filename><var name=\"pdf.style\" value=\"x\"/></group>"
                "<filename>b.rst</filename><var name=\"html.style\" value=\"h.css\"><var name=\"no\"/></var>"
                "</file-config><group><file-config><filename>c.rst</filename></file-config></group>"),
       SettingsReadResult::Read, {{"b.rst", {{"html.style", "h.css"}}}}, {}},
      {"another root element",
       "<settings><file-config><filename>a.rst</filename><var/></file-config></settings>",
       SettingsReadResult::NotSettings, {}, {}},
      // Nothing read before the error is kept or reported.
      {"malformed after good entries",
       Settings("<file-config><filename>a.rst</filename><var value=\"x\"/></file-config><file-config>").substr(0, 120),
       SettingsReadResult::Malformed, {}, {}},
  };
  const wxLogNull noParseErrors;
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> boxes;
    const ScopedMessageBoxPresenter presenter(
        [&boxes](const std::string& text, const std::string& /*caption*/) { boxes.push_back(text); });
    FileVariables read;
    EXPECT_EQ(ReadSettingsXml(c.bytes, read), c.result);
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(boxes, c.boxes);
  }
}

TEST(SettingsReader, ParseErrorIsLoggedWithItsLine) {
  std::vector<std::string> logged;
  class Capture : public wxLog {
   public:
    explicit Capture(std::vector<std::string>& lines) : lines(lines) {}

   protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& /*info*/) override {
      lines.push_back((level == wxLOG_Error ? "Error: " : "") + text.utf8_string());
    }

   private:
    std::vector<std::string>& lines;
  };
  wxLog* const previous = wxLog::SetActiveTarget(new Capture(logged));  // the log owns its target
  FileVariables read;
  EXPECT_EQ(ReadSettingsXml("<quorel>\n<file-config>\n</quorel>", read), SettingsReadResult::Malformed);
  delete wxLog::SetActiveTarget(previous);
  EXPECT_EQ(logged, std::vector<std::string>{"Error: XML parsing error: 'mismatched tag' at line 3"});
}

// A store of megabytes is parsed in pieces; paths and values cut at a piece's
// end read back whole.
TEST(SettingsReader, LargeStoreRoundTrips) {
  FileVariables store;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    store["/docs/" + std::string(static_cast<std::string::size_type>(i % 97), 'd') + "&<" + n + ".rst"] = {
        {"pdf.style", "style \"" + n + "\"\t.json"}};
  }
  std::vector<std::string> unstorable;
  const std::string bytes = SettingsFileBytes(store, unstorable);
  ASSERT_GT(bytes.size(), 3U << 20);
  FileVariables read;
  EXPECT_EQ(ReadSettingsXml(bytes, read), SettingsReadResult::Read);
  EXPECT_EQ(read, store);
  EXPECT_TRUE(unstorable.empty());
}

}  // namespace
