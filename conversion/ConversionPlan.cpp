/*
 * Plans one converter run. The general PlanConversion tries to swap in a copy when the style's own
 * path would be split, then builds the command through the callback. The overload for a format
 * supplies ConversionCommand as that callback, and StyleNotCopiedNotice turns the details of a
 * failed copy into a problem to report.
 */
#include "conversion/ConversionPlan.h"

#include <utility>

#include "conversion/ConversionCommands.h"
#include "conversion/StyleCopy.h"
#include "platform/Paths.h"

ConversionPlan PlanConversion(ResolvedStyle style, const std::string& output, const StyleCopyPlace& copies,
                              const ConverterCommandFor& command) {
  ConversionPlan plan;
  if (NeedsStyleCopy(style)) {
    if (copies.folder.empty()) {
      plan.copyFolder = copies.parent;
      plan.copyError = copies.error;
    } else {
      plan.copyFolder = copies.folder;
      // A copy in a folder whose path holds a comma would be split as well.
      plan.copyError = ConvertersWouldSplit(copies.folder)
                           ? 0
                           : UseStyleCopy(style, JoinPath(copies.folder, copies.prefix + StyleCopyName(style)));
    }
    // Judged by the path the style ends up with, since a copyError of 0 can also mean that the
    // copy folder's own path holds a comma.
    plan.styleNotCopied = ConvertersWouldSplit(style.path);
  }
  plan.output = output;
  // Must follow the copying, so that the command names the copy, and come before style is moved
  // from.
  plan.command = command(style, output);
  plan.style = std::move(style);
  return plan;
}

ConversionPlan PlanConversion(const OutputFormat& format, const std::string& rstFile, ResolvedStyle style,
                              const std::string& exeDir, const StyleCopyPlace& copies) {
  // The empty output lets PathsFor derive a name guarded against a leading dash; plan.output then
  // gets the plain path.
  ConversionPlan plan = PlanConversion(std::move(style), std::string(), copies,
                                       [&](const ResolvedStyle& planned, const std::string& output) {
                                         return ConversionCommand(format, rstFile, planned, exeDir, output);
                                       });
  plan.output = rstFile + format.outputSuffix;
  return plan;
}

ConversionProblem StyleNotCopiedNotice(const OutputFormat& format, const std::string& rstFile,
                                       const ConversionPlan& plan) {
  ConversionProblem notice = StyleMissingNotice(format, rstFile, plan.style);
  notice.kind = ConversionProblem::Kind::StyleNotCopied;
  notice.style = plan.style.name;
  notice.folder = plan.copyFolder;
  notice.error = plan.copyError;
  return notice;
}
