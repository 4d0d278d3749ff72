#pragma once

#include <functional>
#include <string>

#include "conversion/ConversionProblem.h"
#include "conversion/OutputFormats.h"
#include "conversion/StyleCatalogue.h"
#include "process/CommandLine.h"

// The converter's command for `style`, writing to `output` ("": next to the
// document).
using ConverterCommandFor = std::function<CommandLine(const ResolvedStyle& style, const std::string& output)>;

// Where the copy of a style whose path the converters would split goes.
struct StyleCopyPlace {
  std::string folder;  // a folder of the caller's; "" when none could be had
  std::string parent;  // where that folder was to be made, named when it could not be
  int error = 0;       // why it could not be made; 0 when its path holds a comma
  std::string prefix;  // before the copy's name, so that one run's copy is its own
};

// One run of a converter, planned alike for a conversion and a preview.
struct ConversionPlan {
  ResolvedStyle style;  // as the converter is given it: a copy's path when its own would be split
  std::string output;   // the file it is to write
  CommandLine command{std::string()};
  // The style's path would be split, and no copy without a comma could be
  // made in `copyFolder` (`copyError`; 0 when that folder's own path holds
  // a comma): the converter runs without its style.
  bool styleNotCopied = false;
  std::string copyFolder;
  int copyError = 0;
};

// Plans converting with `style` into `output`: the style given as a copy in
// `copies` when its path would be split, then the command that `command`
// makes for it.
ConversionPlan PlanConversion(ResolvedStyle style, const std::string& output, const StyleCopyPlace& copies,
                              const ConverterCommandFor& command);

// The same for converting `rstFile` to `format` next to the document, with
// the converter's own command.
ConversionPlan PlanConversion(const OutputFormat& format, const std::string& rstFile, ResolvedStyle style,
                              const std::string& exeDir, const StyleCopyPlace& copies);

// The notice that `plan`'s style could not be copied (plan.styleNotCopied).
ConversionProblem StyleNotCopiedNotice(const OutputFormat& format, const std::string& rstFile,
                                       const ConversionPlan& plan);
