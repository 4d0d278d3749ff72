/*
 * Builds the command lines for rst2pdf and rst2html. Each function guards the document path
 * against a leading dash, derives the output name from the guarded path and puts a default in
 * place of an empty style name.
 */
#include "app/ConversionCommands.h"

#include "config/InstallationLayout.h"

namespace {

// A document path that begins with a dash would be read by the converter as
// an option; "./" keeps it naming the same file.
std::string AsOperand(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// A given output path is used unchanged; otherwise the extension is appended, not swapped:
// "notes.rst" gives "notes.rst.pdf".
std::string OutputOr(const std::string& outputPath, const std::string& document, const char* extension) {
  return outputPath.empty() ? document + extension : outputPath;
}

std::string OrDefault(const std::string& recorded, const char* fallback) {
  return recorded.empty() ? std::string(fallback) : recorded;
}

}  // namespace

CommandLine PdfCommand(const std::string& rstFile, const std::string& recordedStyle, const std::string& exeDir,
                       const std::string& outputPath) {
  // Guarded before the output name is derived, so "-a.rst" yields both "./-a.rst" and
  // "./-a.rst.pdf".
  const std::string document = AsOperand(rstFile);
  return std::move(CommandLine("rst2pdf")
                       .Word("-o")
                       .Quoted(OutputOr(outputPath, document, ".pdf"))
                       .Word("-s")
                       .Quoted(StylePath(exeDir, "pdf", OrDefault(recordedStyle, "default.json")))
                       .Quoted(document));
}

// To rst2html, "-i" and "-o" name encodings, so the output file goes last, as the operand after
// the document.
CommandLine HtmlCommand(const std::string& rstFile, const std::string& recordedStyle, const std::string& exeDir,
                        const std::string& outputPath) {
  const std::string document = AsOperand(rstFile);
  return std::move(CommandLine("rst2html")
                       .Word("--traceback")
                       .Word("-i")
                       .Word("utf-8")
                       .Word("-o")
                       .Word("utf-8")
                       .Word("--stylesheet")
                       .Quoted(StylePath(exeDir, "html", OrDefault(recordedStyle, "html4css1.css")))
                       .Word("--template")
                       .Quoted(HtmlTemplatePath(exeDir))
                       .Quoted(document)
                       .Quoted(OutputOr(outputPath, document, ".html")));
}
