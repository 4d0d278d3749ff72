#include "app/OutputFormats.h"

#include "app/ConversionCommands.h"

const std::array<OutputFormat, 2> kOutputFormats = {{
    {"pdf", "Convert ReST file to PDF", "rst2pdf", ".pdf", "pdf", "json", "pdf.style", "default.json", "native.json",
     "PDF Conversion Options", PdfCommand},
    {"html", "Convert ReST file to HTML", "rst2html", ".html", "html", "css", "html.style", "html4css1.css",
     "html4css1.css", "HTML Conversion Options", HtmlCommand},
}};

std::string StyleOrDefault(const std::string& recorded, const char* fallback) {
  return recorded.empty() ? std::string(fallback) : recorded;
}
