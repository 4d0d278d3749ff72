#include "conversion/ConversionCommands.h"

#include <algorithm>

#include "conversion/InstallationLayout.h"
#include "conversion/StyleCatalogue.h"
#include "platform/Paths.h"

namespace {

// A path that begins with a dash would be read by the converter as an
// option; "./" keeps it naming the same file.
std::string AsOperand(const std::string& path) {
  return !path.empty() && path[0] == '-' ? std::string(".") + kPathSeparator + path : path;
}

}  // namespace

ConversionPaths PathsFor(const OutputFormat& format, const std::string& rstFile, const std::string& styleName,
                         const std::string& exeDir, const std::string& output) {
  const std::string document = AsOperand(rstFile);
  // Where the window's list found it; a name found nowhere is handed on as
  // a file of the style folder, for the converter to say it is missing.
  const std::string found = FindStyleFile(format.styleFolder, format.styleExtension, styleName, exeDir);
  return {document, output.empty() ? document + format.outputSuffix : AsOperand(output),
          found.empty() ? StylePath(exeDir, format.styleFolder, styleName) : found, exeDir};
}

bool IsBareFileName(const std::string& name) {
  return std::none_of(name.begin(), name.end(), IsPathSeparator) && name != "." && name != "..";
}

CommandLine ConversionCommand(const OutputFormat& format, const std::string& rstFile,
                              const std::string& recordedStyle, const std::string& exeDir, const std::string& output) {
  const std::string style = StyleOrDefault(recordedStyle, format.conversionDefault);
  CommandLine command(format.converter);
  format.addArguments(command, PathsFor(format, rstFile, style, exeDir, output));
  return command;
}

void AddPdfArguments(CommandLine& command, const ConversionPaths& paths) {
  if (kConverterGetsFontFolder) {
    command.Word("--font-path").Quoted(PdfFontFolder(paths.exeDir));
  }
  command.Word("-o").Quoted(paths.output).Word("-s").Quoted(paths.style).Quoted(paths.document);
}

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
