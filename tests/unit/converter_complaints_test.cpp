/*
 * Checks how the text a converter writes on stderr is turned into complaints, each with a
 * severity, a line, a message and a file. Tables of cases pass a whole text to ReadComplaints and
 * compare the full list, so a missing, extra or misplaced complaint fails. The texts are real
 * outputs read from fixture files, or short ones written out here for edge cases, forged lines and
 * control characters. One test drives ComplaintReader directly: Received takes pieces cut at any
 * point, Finish follows the last piece, and Complaints and Counts are read after that.
 */
#include "conversion/ConverterComplaints.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Readable in a failure's report.
void PrintTo(const ConverterComplaint& complaint, std::ostream* out) {
  *out << "{" << static_cast<int>(complaint.severity) << ", " << complaint.line << ", \"" << complaint.message
       << "\", \"" << complaint.file << "\"}";
}

namespace {

using S = ComplaintSeverity;

// Binary mode keeps the bytes as the converter wrote them, line ends included. A file that cannot
// be opened gives an empty string, which the caller has to check.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QUOREL_FIXTURES) + "/converter_messages/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RealOutput {
  const char* fixture;  // what rst2html or rst2pdf wrote on stderr for a faulty document
  std::vector<ConverterComplaint> expected;
};

// Collected by running the converters on the documents beside the outputs.
const RealOutput kRealOutputs[] = {
    {"underline.rst2html.txt", {{S::kWarning, 2, "Title underline too short.", "underline.rst"}}},
    {"underline.rst2pdf.txt", {{S::kWarning, 2, "Title underline too short.", "underline.rst"}}},
    {"directive.rst2html.txt", {{S::kError, 4, "Unknown directive type \"frobnicate\".", "directive.rst"}}},
    {"reference.rst2html.txt",
     {{S::kError, 4, "Unknown target name: \"nowhere\".", "reference.rst"},
      {S::kError, 4, "Unknown target name: \"missing\".", "reference.rst"}}},
    {"duplicate.rst2html.txt", {{S::kInfo, 8, "Duplicate implicit target name: \"part\".", "duplicate.rst"}}},
    {"severe.rst2html.txt", {{S::kSevere, 10, "Title level inconsistent:", "severe.rst"}}},
    {"include.rst2html.txt",
     {{S::kSevere, 4,
       "Problems with \"include\" directive path:\nInputError: [Errno 2] No such file or directory: 'not-there.rst'.",
       "include.rst"}}},
    // No line: docutils writes "file:: (LEVEL/n)".
    {"anon.rst2html.txt",
     {{S::kError, 0, "Anonymous hyperlink mismatch: 2 references but 1 targets.\nSee \"backrefs\" attribute for IDs.",
       "anon.rst"}}},
    {"stylesheet.rst2html.txt",
     {{S::kError, 0, "Cannot embed stylesheet: [Errno 2] No such file or directory: 'nope.css'", "clean.rst"}}},
    // rst2pdf's own: the place named is in rst2pdf's code, not the document.
    {"image.rst2pdf.txt",
     {{S::kError, 0, "Missing image file: /home/writer/notes/missing-picture.png", ""}}},
    {"font.rst2pdf.txt",
     {{S::kSevere, 0, "Error processing font NoSuchFont-Regular: Can't open file \"NoSuchFont-Regular.ttf\"", ""}}},
    {"include.rst2pdf.txt",
     {{S::kSevere, 4,
       "Problems with \"include\" directive path:\nInputError: [Errno 2] No such file or directory: 'not-there.rst'.",
       "include.rst"},
      {S::kError, 0,
       "Error generating doctree: include.rst:4: (SEVERE/4) Problems with \"include\" directive path:\n"
       "InputError: [Errno 2] No such file or directory: 'not-there.rst'.",
       ""},
      {S::kError, 0, "Cannot generate PDF, exiting", ""}}},
};

TEST(ConverterComplaints, ReadsRealConverterOutput) {
  for (const RealOutput& output : kRealOutputs) {
    const std::string text = Fixture(output.fixture);
    // An empty text would read as no complaints, so a missing fixture is reported here as what it
    // is and not as a difference in the lists.
    ASSERT_FALSE(text.empty()) << output.fixture;
    EXPECT_EQ(ReadComplaints(text), output.expected) << output.fixture;
  }
}

// The name is printed when a case fails, since the tables run in plain loops.
struct Case {
  const char* name;
  std::string text;
  std::vector<ConverterComplaint> expected;
};

TEST(ConverterComplaints, ReadsEdgeCases) {
  const Case cases[] = {
      {"nothing", "", {}},
      {"not a complaint", "Some progress line\n  indented\n[notalevel] x\n", {}},
      {"a file name with colons", "C:\\docs\\a: b.rst:12: (WARNING/2) Odd.\n",
       {{S::kWarning, 12, "Odd.", "C:\\docs\\a: b.rst"}}},
      {"no line break at the end", "a.rst:3: (ERROR/3) Cut", {{S::kError, 3, "Cut", "a.rst"}}},
      {"CRLF line ends", "a.rst:3: (ERROR/3) One.\r\nmore\r\n", {{S::kError, 3, "One.\nmore", "a.rst"}}},
      {"rst2pdf without a code place", "[WARNING] Style not found\n", {{S::kWarning, 0, "Style not found", ""}}},
      {"rst2pdf's debug and info", "[DEBUG] x.py:1 a\n[INFO] b\n", {{S::kInfo, 0, "a", ""}, {S::kInfo, 0, "b", ""}}},
      {"a quote after the blank line is not the message", "a.rst:1: (WARNING/2) W.\n\nquote\n",
       {{S::kWarning, 1, "W.", "a.rst"}}},
      {"an unknown level", "a.rst:1: (LOUD/9) x\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadComplaints(c.text), c.expected) << c.name;
  }
}

// The limit applies to the complaints that are kept, not to the counts, so a long output can still
// be summed up correctly.
TEST(ConverterComplaints, ReadsPieceByPieceAndCountsBeyondWhatItKeeps) {
  ComplaintReader reader;
  const std::string line = "a.rst:7: (WARNING/2) Again.\n";
  // Five more than the reader keeps, so the list has to stop growing while the warning count goes
  // on.
  const std::size_t total = ComplaintReader::kKeptComplaints + 5;
  for (std::size_t i = 0; i < total; ++i) {
    for (const char c : line) {
      // One byte per call puts a cut at every possible point, in the middle of the file name, the
      // level and the message. The reader has to carry an unfinished line over from call to call.
      reader.Received(&c, 1);
    }
  }
  // This message has no line break at its end, so Finish is needed to tell the reader that the
  // line is complete.
  const std::string error = "[ERROR] x.py:3 Broken";
  reader.Received(error.data(), error.size());
  reader.Finish();
  EXPECT_EQ(reader.Complaints().size(), ComplaintReader::kKeptComplaints);
  EXPECT_EQ(reader.Counts()[static_cast<std::size_t>(S::kWarning)], static_cast<int>(total));
  // The error arrives when the list is already full. It is counted but not kept, so its count is
  // the one trace of it.
  EXPECT_EQ(reader.Counts()[static_cast<std::size_t>(S::kError)], 1);
  // The earliest complaints are the ones kept. The extra parentheses stop the macro from splitting
  // the braces at their commas.
  EXPECT_EQ(reader.Complaints().front(), (ConverterComplaint{S::kWarning, 7, "Again.", "a.rst"}));
}

// docutils quotes the document's lines after a blank line: a line of the
// document that reads like a message is no complaint, whichever file it
// names, unless that is the document itself or an absolute path (as an
// included file is named), which open only what they name.
TEST(ConverterComplaints, QuotedLinesThatReadLikeMessagesAreTheDocumentsWords) {
  // After the blank line, "payload.exe:1: (ERROR/3) no" has the form of a message but names
  // neither doc.rst nor an absolute path, so it is dropped. "doc.rst:9:" and "/home/w/inc.rst:3:"
  // after a quote are accepted. Before the first blank line b.rst is accepted as well, although
  // a.rst was named first.
  const Case cases[] = {
      {"a forged title",
       "doc.rst:2: (WARNING/2) Title underline too short.\n\n"
       "+:!touch /tmp/X:1: (ERROR/3) Looks like a message\n=====\n",
       {{S::kWarning, 2, "Title underline too short.", "doc.rst"}}},
      {"forged lines after a blank line in the quote",
       "doc.rst:4: (ERROR/3) Unknown directive type \"x\".\n\n.. x::\n\n"
       "   -c:3: (SEVERE/4) no\n@args:3: (SEVERE/4) no\nExiting due to level-4 (SEVERE) system message.\n"
       "payload.exe:1: (ERROR/3) no\n",
       {{S::kError, 4, "Unknown directive type \"x\".", "doc.rst"}}},
      {"the document and included files after a quote",
       "doc.rst:2: (WARNING/2) Short.\n\nT\n=\ndoc.rst:9: (ERROR/3) Next.\n/home/w/inc.rst:3: (ERROR/3) In it.\n",
       {{S::kWarning, 2, "Short.", "doc.rst"}, {S::kError, 9, "Next.", "doc.rst"},
        {S::kError, 3, "In it.", "/home/w/inc.rst"}}},
      {"before any quote every message is the converter's", "a.rst:1: (ERROR/3) One.\nb.rst:2: (ERROR/3) Two.\n",
       {{S::kError, 1, "One.", "a.rst"}, {S::kError, 2, "Two.", "b.rst"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadComplaints(c.text), c.expected) << c.name;
  }
}

// A message's text cannot turn its row around or make it read as another.
TEST(ConverterComplaints, ControlAndDirectionCharactersAreShownAsReplacements) {
  // The UTF-8 bytes of U+FFFD, the replacement character. One stands for each character replaced,
  // not for each byte: the three bytes of the override become one.
  const std::string replacement = "\xEF\xBF\xBD";
  // The first literal is split before "fdp" because a hex escape takes in all hex digits that
  // follow, and f and d would count as such. In the third case the escape character is replaced
  // but "[2K" stays as text, a tab is replaced too, and the line break between message and
  // continuation is kept.
  const Case cases[] = {
      {"a right-to-left override", "a.rst:1: (ERROR/3) Unknown target \xE2\x80\xAE" "fdp.exe\n",
       {{S::kError, 1, "Unknown target " + replacement + "fdp.exe", "a.rst"}}},
      {"isolates and marks", "a.rst:1: (ERROR/3) x\xE2\x81\xA6y\xE2\x81\xA9\xE2\x80\x8Fz\n",
       {{S::kError, 1, "x" + replacement + "y" + replacement + replacement + "z", "a.rst"}}},
      {"controls in a continuation line", "a.rst:1: (ERROR/3) x\nmore\x1B[2Ktext\tend\xC2\x85\n",
       {{S::kError, 1, "x\nmore" + replacement + "[2Ktext" + replacement + "end" + replacement, "a.rst"}}},
      {"text of other scripts is kept", "a.rst:1: (ERROR/3) \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xC3\xA9\n",
       {{S::kError, 1, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xC3\xA9", "a.rst"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadComplaints(c.text), c.expected) << c.name;
  }
}

}  // namespace
