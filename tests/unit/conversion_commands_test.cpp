/*
 * Checks the rst2pdf and rst2html command lines built for a document, and the tables of formats
 * and window pages that hold their defaults. ConversionCommand takes a format from kOutputFormats,
 * and its result is compared in two forms: the text, with values quoted for display, and the
 * argument list, with the same values unquoted. Further tests add an output path of their own and
 * expect nothing but the output argument to move. They rely on positions: format 0 is PDF and 1 is
 * HTML, the PDF output is argument 2, and the HTML output is the last argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/ConversionCommands.h"
#include "ui/WindowPages.h"

namespace {

using Arguments = std::vector<std::string>;

// One set of inputs feeds both formats, so each case states the text and the arguments expected
// from each.
struct CommandCase {
  const char* name;
  std::string rstFile;
  // A bare file name, joined to the format's own style folder: gone.style is expected under
  // styles/pdf for one command and styles/html for the other. Empty means the format's default.
  std::string recordedStyle;
  std::string exeDir;
  std::string pdfText;
  Arguments pdfArguments;
  std::string htmlText;
  Arguments htmlArguments;
};

TEST(ConversionCommands, TextAndArgumentsForEachDocument) {
  const std::vector<CommandCase> cases = {
      {"never configured",
       "D",
       "",
       "E",
       R"(rst2pdf -o "D.pdf" -s "E/styles/pdf/default.json" "D")",
       {"rst2pdf", "-o", "D.pdf", "-s", "E/styles/pdf/default.json", "D"},
       R"(rst2html --traceback -i utf-8 -o utf-8 --stylesheet "E/styles/html/html4css1.css" )"
       R"(--template "E/styles/html/template.txt" "D" "D.html")",
       {"rst2html", "--traceback", "-i", "utf-8", "-o", "utf-8", "--stylesheet", "E/styles/html/html4css1.css",
        "--template", "E/styles/html/template.txt", "D", "D.html"}},
      {"recorded style, used as recorded even if no such file",
       "/home/u/notes.rst",
       "gone.style",
       "/opt/quorel",
       R"(rst2pdf -o "/home/u/notes.rst.pdf" -s "/opt/quorel/styles/pdf/gone.style" "/home/u/notes.rst")",
       {"rst2pdf", "-o", "/home/u/notes.rst.pdf", "-s", "/opt/quorel/styles/pdf/gone.style", "/home/u/notes.rst"},
       R"(rst2html --traceback -i utf-8 -o utf-8 --stylesheet "/opt/quorel/styles/html/gone.style" )"
       R"(--template "/opt/quorel/styles/html/template.txt" "/home/u/notes.rst" "/home/u/notes.rst.html")",
       {"rst2html", "--traceback", "-i", "utf-8", "-o", "utf-8", "--stylesheet",
        "/opt/quorel/styles/html/gone.style", "--template", "/opt/quorel/styles/html/template.txt",
        "/home/u/notes.rst", "/home/u/notes.rst.html"}},
      {"quotes and backslashes in every value",
       R"(a "b"\.rst)",
       R"(s"\)",
       R"(/x\ "y")",
       R"(rst2pdf -o "a \"b\"\.rst.pdf" -s "/x\ \"y\"/styles/pdf/s\"\\" "a \"b\"\.rst")",
       {"rst2pdf", "-o", R"(a "b"\.rst.pdf)", "-s", R"(/x\ "y"/styles/pdf/s"\)", R"(a "b"\.rst)"},
       R"(rst2html --traceback -i utf-8 -o utf-8 --stylesheet "/x\ \"y\"/styles/html/s\"\\" )"
       R"(--template "/x\ \"y\"/styles/html/template.txt" "a \"b\"\.rst" "a \"b\"\.rst.html")",
       {"rst2html", "--traceback", "-i", "utf-8", "-o", "utf-8", "--stylesheet", R"(/x\ "y"/styles/html/s"\)",
        "--template", R"(/x\ "y"/styles/html/template.txt)", R"(a "b"\.rst)", R"(a "b"\.rst.html)"}},
      // A converter would take "-x.rst" for an option.
      {"document path beginning with a dash",
       "-x.rst",
       "",
       "E",
       R"(rst2pdf -o "./-x.rst.pdf" -s "E/styles/pdf/default.json" "./-x.rst")",
       {"rst2pdf", "-o", "./-x.rst.pdf", "-s", "E/styles/pdf/default.json", "./-x.rst"},
       R"(rst2html --traceback -i utf-8 -o utf-8 --stylesheet "E/styles/html/html4css1.css" )"
       R"(--template "E/styles/html/template.txt" "./-x.rst" "./-x.rst.html")",
       {"rst2html", "--traceback", "-i", "utf-8", "-o", "utf-8", "--stylesheet", "E/styles/html/html4css1.css",
        "--template", "E/styles/html/template.txt", "./-x.rst", "./-x.rst.html"}},
  };
  const OutputFormat& pdfFormat = kOutputFormats[0];
  const OutputFormat& htmlFormat = kOutputFormats[1];
  for (const CommandCase& c : cases) {
    const CommandLine pdf = ConversionCommand(pdfFormat, c.rstFile, c.recordedStyle, c.exeDir);
    EXPECT_EQ(pdf.Text(), c.pdfText) << c.name;
    EXPECT_EQ(pdf.Arguments(), c.pdfArguments) << c.name;
    const CommandLine html = ConversionCommand(htmlFormat, c.rstFile, c.recordedStyle, c.exeDir);
    EXPECT_EQ(html.Text(), c.htmlText) << c.name;
    EXPECT_EQ(html.Arguments(), c.htmlArguments) << c.name;
  }
}

// The options window's previews differ from a conversion in the output path only.
TEST(ConversionCommands, AnotherOutputPathChangesOnlyTheOutput) {
  // The second document begins with a dash, so the ./ prefix is covered with and without an output
  // path given.
  for (const std::string document : {"/d/notes.rst", "-x.rst"}) {
    // The commands without an output path serve as the expected values, once their output argument
    // is replaced below.
    std::vector<std::string> pdf = ConversionCommand(kOutputFormats[0], document, "compact.json", "E").Arguments();
    std::vector<std::string> html = ConversionCommand(kOutputFormats[1], document, "dark.css", "E").Arguments();
    const std::string operand = document[0] == '-' ? "./" + document : document;
    // Makes sure the argument about to be overwritten is the output. If the order of arguments
    // changed, the replacement would hit another one and the comparison below would mislead.
    ASSERT_EQ(pdf[2], operand + ".pdf");
    ASSERT_EQ(html.back(), operand + ".html");
    pdf[2] = "/tmp/p/pdf-1.pdf";
    html.back() = "/tmp/p/html-1.html";
    // The source operand must keep its ./ prefix here, although the output path no longer comes
    // from the document's name.
    EXPECT_EQ(ConversionCommand(kOutputFormats[0], document, "compact.json", "E", "/tmp/p/pdf-1.pdf").Arguments(), pdf);
    EXPECT_EQ(ConversionCommand(kOutputFormats[1], document, "dark.css", "E", "/tmp/p/html-1.html").Arguments(), html);
  }
}

}  // namespace

namespace {

// The formats' own facts, which the command line, the conversions and the
// window all take from the table.
TEST(OutputFormats, TableOrderAndDefaults) {
  // Stops the test on another size, as the lines below index both entries.
  ASSERT_EQ(kOutputFormats.size(), 2u);
  EXPECT_STREQ(kOutputFormats[0].switchName, "pdf");
  EXPECT_STREQ(kOutputFormats[0].conversionDefault, "default.json");
  // Differs from the PDF conversion default on purpose of the table: the window preselects
  // native.json, while a conversion with no recorded style uses default.json. For HTML both are
  // html4css1.css.
  EXPECT_STREQ(kWindowPages[0].preselected, "native.json");
  EXPECT_STREQ(kWindowPages[0].pageTitle, "PDF Conversion Options");
  EXPECT_STREQ(kOutputFormats[1].switchName, "html");
  EXPECT_STREQ(kOutputFormats[1].conversionDefault, "html4css1.css");
  EXPECT_STREQ(kWindowPages[1].preselected, "html4css1.css");
  EXPECT_STREQ(kWindowPages[1].pageTitle, "HTML Conversion Options");
  // An empty style counts as none recorded, and any other name given here is kept as it is.
  EXPECT_EQ(StyleOrDefault("", "d.json"), "d.json");
  EXPECT_EQ(StyleOrDefault("x.json", "d.json"), "x.json");
}

// An output path of its own (a preview) changes only the output argument.
TEST(ConversionCommands, OwnOutputPathChangesOnlyTheOutput) {
  // With no style recorded, the default must still be filled in when the output path is given.
  const CommandLine pdf = ConversionCommand(kOutputFormats[0], "D", "", "E", "/tmp/p/x.pdf");
  EXPECT_EQ(pdf.Arguments(), (Arguments{"rst2pdf", "-o", "/tmp/p/x.pdf", "-s", "E/styles/pdf/default.json", "D"}));
  const CommandLine html = ConversionCommand(kOutputFormats[1], "D", "a.css", "E", "/tmp/p/x.html");
  // For rst2html the output is the last operand; its -o takes the encoding utf-8, unlike rst2pdf's
  // -o, which takes the output file.
  EXPECT_EQ(html.Arguments().back(), "/tmp/p/x.html");
  // Argument 7 is the value of --stylesheet: the program is 0, --traceback 1, the two encoding
  // pairs 2 to 5, and the switch itself 6.
  EXPECT_EQ(html.Arguments()[7], "E/styles/html/a.css");
}

}  // namespace
