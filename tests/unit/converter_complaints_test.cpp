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
    ASSERT_FALSE(text.empty()) << output.fixture;
    EXPECT_EQ(ReadComplaints(text), output.expected) << output.fixture;
  }
}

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

TEST(ConverterComplaints, ReadsPieceByPieceAndCountsBeyondWhatItKeeps) {
  ComplaintReader reader;
  const std::string line = "a.rst:7: (WARNING/2) Again.\n";
  const std::size_t total = ComplaintReader::kKeptComplaints + 5;
  for (std::size_t i = 0; i < total; ++i) {
    for (const char c : line) {
      reader.Received(&c, 1);
    }
  }
  const std::string error = "[ERROR] x.py:3 Broken";
  reader.Received(error.data(), error.size());
  reader.Finish();
  EXPECT_EQ(reader.Complaints().size(), ComplaintReader::kKeptComplaints);
  EXPECT_EQ(reader.Counts()[static_cast<std::size_t>(S::kWarning)], static_cast<int>(total));
  EXPECT_EQ(reader.Counts()[static_cast<std::size_t>(S::kError)], 1);
  EXPECT_EQ(reader.Complaints().front(), (ConverterComplaint{S::kWarning, 7, "Again.", "a.rst"}));
}

}  // namespace
