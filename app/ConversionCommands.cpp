#include "app/ConversionCommands.h"

#include "config/InstallationLayout.h"

namespace {

// A path that begins with a dash would be read by the converter as an
// option; "./" keeps it naming the same file.
std::string AsOperand(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

}  // namespace

ConversionPaths PathsFor(const OutputFormat& format, const std::string& rstFile, const std::string& styleName,
                         const std::string& exeDir, const std::string& output) {
  const std::string document = AsOperand(rstFile);
  return {document, output.empty() ? document + format.outputSuffix : AsOperand(output),
          StylePath(exeDir, format.styleFolder, styleName), exeDir};
}

bool IsBareFileName(const std::string& name) {
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

CommandLine ConversionCommand(const OutputFormat& format, const std::string& rstFile,
                              const std::string& recordedStyle, const std::string& exeDir, const std::string& output) {
  const std::string style = StyleOrDefault(recordedStyle, format.conversionDefault);
  return format.buildCommand(PathsFor(format, rstFile, style, exeDir, output));
}

CommandLine PdfCommand(const ConversionPaths& paths) {
  return std::move(CommandLine("rst2pdf")
                       .Word("-o")
                       .Quoted(paths.output)
                       .Word("-s")
                       .Quoted(paths.style)
                       .Quoted(paths.document));
}

CommandLine HtmlCommand(const ConversionPaths& paths) {
  return std::move(CommandLine("rst2html")
                       .Word("--traceback")
                       .Word("-i")
                       .Word("utf-8")
                       .Word("-o")
                       .Word("utf-8")
                       .Word("--stylesheet")
                       .Quoted(paths.style)
                       .Word("--template")
                       .Quoted(paths.exeDir + "/styles/html/template.txt")
                       .Quoted(paths.document)
                       .Quoted(paths.output));
}
