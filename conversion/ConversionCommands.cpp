/*
 * Builds the command line that converts one document. PathsFor collects the document, output,
 * style and program folder; ConversionCommand starts a CommandLine with the format's converter and
 * has format.addArguments append the options to it. The overload taking a recorded style resolves
 * it first, then goes the same way.
 */
#include "conversion/ConversionCommands.h"

#include "conversion/InstallationLayout.h"
#include "platform/Paths.h"

namespace {

// A path that begins with a dash would be read by the converter as an
// option; "./" keeps it naming the same file.
std::string AsOperand(const std::string& path) {
  return !path.empty() && path[0] == '-' ? std::string(".") + kPathSeparator + path : path;
}

}  // namespace

ConversionPaths PathsFor(const OutputFormat& format, const std::string& rstFile, const ResolvedStyle& style,
                         const std::string& exeDir, const std::string& output) {
  const std::string document = AsOperand(rstFile);
  // The default output is built on the guarded document name, so -a.rst gives ./-a.rst plus the
  // suffix and needs no guard of its own.
  return {document, output.empty() ? document + format.outputSuffix : AsOperand(output), style.path, exeDir};
}

CommandLine ConversionCommand(const OutputFormat& format, const std::string& rstFile, const ResolvedStyle& style,
                              const std::string& exeDir, const std::string& output) {
  CommandLine command(format.converter);
  format.addArguments(command, PathsFor(format, rstFile, style, exeDir, output));
  return command;
}

CommandLine ConversionCommand(const OutputFormat& format, const std::string& rstFile,
                              const std::string& recordedStyle, const std::string& exeDir, const std::string& output) {
  return ConversionCommand(format, rstFile, ResolveStyle(format, recordedStyle, exeDir), exeDir, output);
}

void AddPdfArguments(CommandLine& command, const ConversionPaths& paths) {
  if (kConverterGetsFontFolder) {
    command.Word("--font-path").Quoted(PdfFontFolder(paths.exeDir));
  }
  command.Word("-o").Quoted(paths.output).Word("-s").Quoted(paths.style).Quoted(paths.document);
}

// Here -i and -o name encodings, unlike the -o of AddPdfArguments. The document and the output are
// positional, so the document must stay before the output.
void AddHtmlArguments(CommandLine& command, const ConversionPaths& paths) {
  command.Word("--traceback")
      .Word("-i")
      .Word("utf-8")
      .Word("-o")
      .Word("utf-8")
      .Word("--stylesheet")
      .Quoted(paths.style)
      .Word("--template")
      .Quoted(HtmlTemplatePath(paths.exeDir))
      .Quoted(paths.document)
      .Quoted(paths.output);
}
