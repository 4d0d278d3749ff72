/*
 * Holds the fixed table of output formats and the rule that an unrecorded style gives way to the
 * caller's fallback.
 */
#include "app/OutputFormats.h"

#include "app/ConversionCommands.h"

// Values go by position, so two neighbouring strings swapped by mistake would still compile.
const std::array<OutputFormat, 2> kOutputFormats = {{
    {"pdf", "Convert ReST file to PDF", "rst2pdf", ".pdf", "pdf", "json", "pdf.style", "default.json", "native.json",
     "PDF Conversion Options", "PDF", "use its built-in default style instead", PreviewView::kPdfPage, PdfCommand},
    {"html", "Convert ReST file to HTML", "rst2html", ".html", "html", "css", "html.style", "html4css1.css",
     "html4css1.css", "HTML Conversion Options", "HTML",
     "write the page without a style sheet, in the browser's default look", PreviewView::kWebPage,
     HtmlCommand},
}};

std::string StyleOrDefault(const std::string& recorded, const char* fallback) {
  return recorded.empty() ? std::string(fallback) : recorded;
}
