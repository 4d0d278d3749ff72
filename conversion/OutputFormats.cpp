/*
 * Holds the table of output formats that the command line, conversions and messages read, and the
 * fallback for documents without a recorded style.
 */
#include "conversion/OutputFormats.h"

#include "conversion/ConversionCommands.h"

// Values are matched to OutputFormat's fields by position. The first entry also serves MessageFor
// when a problem names no format.
const std::array<OutputFormat, kFormatCount> kOutputFormats = {{
    {"pdf", "Convert ReST file to PDF", "rst2pdf", ".pdf", "pdf", "json", "pdf.style", "default.json", "PDF",
     "use its built-in default style instead", AddPdfArguments},
    {"html", "Convert ReST file to HTML", "rst2html", ".html", "html", "css", "html.style", "html4css1.css", "HTML",
     "write the page without a style sheet, in the browser's default look", AddHtmlArguments},
}};

std::string StyleOrDefault(const std::string& recorded, const char* fallback) {
  return recorded.empty() ? std::string(fallback) : recorded;
}
