#include "conversion/Conversion.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "config/FileConfigStore.h"
#include "conversion/ConversionPlan.h"
#include "conversion/ConverterEnd.h"
#include "conversion/StyleCatalogue.h"
#include "conversion/StyleCopy.h"
#include "platform/FolderState.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "process/CommandRunner.h"
#include "process/ErrorTail.h"

namespace {

constexpr char kStyleCopyPrefix[] = "quorel-style";

// Hands what the converter writes to each reader.
class BothReaders final : public ErrorOutputListener {
 public:
  BothReaders(ErrorTail& tail, ComplaintReader& complaints) : tail(tail), complaints(complaints) {}
  void Received(const char* bytes, std::size_t size) override {
    tail.Received(bytes, size);
    complaints.Received(bytes, size);
  }

 private:
  ErrorTail& tail;
  ComplaintReader& complaints;
};

namespace fs = std::filesystem;

constexpr fs::perms kReadByOthers = fs::perms::group_read | fs::perms::others_read;

// An output holds what its document holds, so it is never more readable
// than the document (followed where it is a link: a document swapped for a
// link to a file only its owner may read stays as private in its output).
// The converter writes into the file as it is, keeping its permissions; an
// output it would make anew is made beforehand, empty, for that. Returns
// whether this made the output.
bool OutputAsPrivateAsDocument(const std::string& rstFile, const std::string& output) {
  std::error_code error;
  const fs::perms document = fs::status(fs::u8path(rstFile), error).permissions();
  const fs::perms hidden = kReadByOthers & ~document;
  if (error || hidden == fs::perms::none) {
    return false;
  }
  const fs::path path = fs::u8path(output);
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_symlink(status)) {
    return false;  // whatever it leads to is not ours to change
  }
  const bool made = status.type() == fs::file_type::not_found && std::ofstream(path, std::ios::binary).is_open();
  fs::permissions(path, hidden, fs::perm_options::remove, error);
  return made;
}

}  // namespace

ConversionOutcome Convert(const OutputFormat& format, const std::string& rstFile, const FileConfigStore& config,
                          const std::string& exeDir, ConversionListener& listener, ComplaintReader* complaints) {
  ConversionOutcome outcome;
  if (rstFile.empty()) {
    outcome.succeeded = true;
    return outcome;
  }
  outcome.attempted = true;
  ConversionProblem problem;
  problem.format = &format;
  problem.rstFile = rstFile;
  problem.style = config.GetVar(rstFile, format.variable);
  // A FIFO would keep the converter waiting for ever; a folder it cannot read.
  if (IsSomethingElseThanAFile(rstFile)) {
    problem.kind = ConversionProblem::Kind::NotAFile;
    listener.Problem(problem);
    return outcome;
  }
  // An output that is a link (or a second name) to the document would be
  // written over it, and a watch would then convert its own output anew.
  const std::string output = rstFile + format.outputSuffix;
  std::error_code notSame;
  if (std::filesystem::equivalent(std::filesystem::u8path(rstFile), std::filesystem::u8path(output), notSame)) {
    problem.kind = ConversionProblem::Kind::OutputIsDocument;
    problem.output = output;
    listener.Problem(problem);
    return outcome;
  }
  // An output already there that is no file (a FIFO, a device) would keep
  // the converter waiting for ever, or take what it writes elsewhere.
  if (IsSomethingElseThanAFile(output)) {
    problem.kind = ConversionProblem::Kind::NotAFile;
    problem.output = output;
    listener.Problem(problem);
    return outcome;
  }
  if (!IsBareFileName(problem.style)) {
    problem.kind = ConversionProblem::Kind::StyleNotAFileName;
    listener.Problem(problem);
    return outcome;
  }
  ResolvedStyle style = ResolveStyle(format, problem.style, exeDir);
  // The converters take a missing style sheet with a warning and exit 0;
  // the user hears it from Quorel first, in Quorel's words.
  if (style.Missing()) {
    listener.Problem(StyleMissingNotice(format, rstFile, style));
  }
  // Kept until the converter has ended.
  std::optional<PrivateFolder> copyFolder;
  StyleCopyPlace copies;
  if (NeedsStyleCopy(style)) {
    PrivateFolder::RemoveAbandoned(kStyleCopyPrefix);  // of a conversion killed outright
    copyFolder.emplace(kStyleCopyPrefix);
    copies.parent = copyFolder->Parent();
    copies.error = copyFolder->Error();
    // The temporary folder's own path holds a comma: a copy there is split too.
    if (ConvertersWouldSplit(copies.parent)) {
      copyFolder->Remove();
    } else {
      copies.folder = copyFolder->Path();
    }
  }
  const ConversionPlan plan = PlanConversion(format, rstFile, std::move(style), exeDir, copies);
  if (plan.styleNotCopied) {
    listener.Problem(StyleNotCopiedNotice(format, rstFile, plan));
  }
  // In a terminal the converter writes there itself, as it would alone.
  std::optional<ErrorTail> tail;
  if (complaints != nullptr || !StandardErrorIsTerminal()) {
    tail.emplace();
  }
  std::optional<BothReaders> both;
  ErrorOutputListener* readers = tail ? &*tail : nullptr;
  if (complaints != nullptr) {
    readers = &both.emplace(*tail, *complaints);
  }
  const bool outputMade = OutputAsPrivateAsDocument(rstFile, output);
  problem.end = RunCommand(plan.command, readers);
  std::error_code ignored;
  if (outputMade && !problem.end.Succeeded() && fs::is_empty(fs::u8path(output), ignored)) {
    fs::remove(fs::u8path(output), ignored);  // nothing came of it: as if never made
  }
  if (complaints != nullptr) {
    complaints->Finish();
  }
  ConverterEndFacts facts;
  facts.end = problem.end;
  facts.reportedError = tail ? ReportedSystemError(tail->Text()) : 0;
  facts.styleNotCopied = plan.styleNotCopied;
  // Its style not copied was said before it ran: a notice, not a failure.
  const ConverterEndReading reading = ReadConverterEnd(facts);
  if (!reading.converted) {
    problem.kind = reading.problem.value_or(ConversionProblem::Kind::ConverterFailed);
    if (problem.kind == ConversionProblem::Kind::StartFailed) {
      problem.command = plan.command.Text();
    } else {
      problem.converterTail = tail ? tail->Text() : std::string();
      problem.converterLineOpen = tail && tail->EndsMidLine();
    }
    listener.Problem(problem);
    return outcome;
  }
  outcome.succeeded = true;
  return outcome;
}
