/*
 * Turns a chosen style into a converted file and reports each step as a PreviewState. Select
 * answers from `results` where it can; otherwise StartConversion plans and starts a run, and
 * Finished reads how it ended, keeps the outcome and presents it. `runningOutput` is the mark of a
 * run in progress: it is set once a program has started and cleared when that program ends or is
 * stopped. After a change of document, DropResults comes before ConvertAgain, and the old output
 * stays on disk until a new one is ready or has failed.
 */
#include "preview/StylePreview.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "conversion/ConverterEnd.h"
#include "platform/FolderState.h"
#include "platform/Paths.h"
#include "platform/PercentEncoding.h"

namespace {

namespace fs = std::filesystem;

// A missing file or an empty path is no error here: DropResults also passes the empty output paths
// of failed results.
void RemoveFile(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// A size that cannot be read counts as no content.
bool HasContent(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return !error && size > 0;
}

}  // namespace

StylePreview::StylePreview(Setup setup, std::unique_ptr<BackgroundPrograms> programs,
                           std::function<void(const PreviewState&)> show)
    : setup(std::move(setup)), programs(std::move(programs)), show(std::move(show)) {}

StylePreview::~StylePreview() { Shutdown(); }

PreviewState StylePreview::Failed(const std::string& style, ConversionProblem::Kind kind) const {
  PreviewState failed;
  failed.phase = PreviewState::Phase::kFailed;
  failed.style = style;
  failed.problem.kind = kind;
  failed.problem.format = setup.format;
  failed.problem.style = style;
  return failed;
}

void StylePreview::NoteMissingStyle(PreviewState& shown, const ResolvedStyle& style) const {
  if (!style.Missing()) {
    return;
  }
  shown.styleMissing = true;
  shown.styleNotice = StyleMissingNotice(*setup.format, std::string(), style);
}

void StylePreview::Select(const std::string& style) {
  if (shutDown) {
    return;
  }
  // Applies to a failure on show as well: choosing its style again does nothing until another
  // style has been selected in between.
  const bool current = state.phase != PreviewState::Phase::kIdle && state.style == style;
  if (current) {
    return;  // already shown or on its way
  }
  StopRunning();
  const auto kept = results.find(style);
  if (kept != results.end()) {
    Present(kept->second);
    return;
  }
  if (!setup.folder.empty() && !FolderExists(setup.folder)) {
    // Not kept: should the folder come back, the style can be tried again.
    PreviewState next = Failed(style, ConversionProblem::Kind::FolderRemoved);
    next.problem.folder = setup.folder;
    Present(std::move(next));
    return;
  }
  if (setup.folder.empty()) {
    PreviewState next = Failed(style, ConversionProblem::Kind::NoPrivateFolder);
    next.problem.folder = setup.folderParent;
    next.problem.error = setup.folderError;
    // Kept, unlike the removed folder above: the setup's folder never changes, so trying again
    // would fail the same way.
    results[style] = next;
    Present(std::move(next));
    return;
  }
  StartConversion(style);
}

void StylePreview::StartConversion(const std::string& style) {
  // Numbered files: style names may hold any bytes, and a stopped run's
  // leftovers never meet a later one.
  const std::string run = setup.format->switchName + std::string("-") + std::to_string(++counter);
  // With switchName "html" and `counter` at 2, the run is "html-3": its output is html-3 plus the
  // format's suffix, and copies of its style start with "html-3-".
  const std::string stem = JoinPath(setup.folder, run);
  ResolvedStyle resolved;
  if (setup.resolve) {
    resolved = setup.resolve(style);
  } else {
    resolved.recorded = resolved.name = resolved.file = resolved.path = style;
  }
  StyleCopyPlace copies;
  copies.folder = setup.folder;
  copies.prefix = run + "-";
  const ConversionPlan plan =
      PlanConversion(std::move(resolved), stem + setup.format->outputSuffix, copies, setup.command);
  // The callback holds its own copy of `plan`, which is local here and gone by the time the
  // program ends.
  const ProgramEnd start = programs->Start(plan.command.Arguments(), setup.folder,
                                           [this, plan](const RunEnd& end) { Finished(plan, end); });
  if (!start.Started()) {
    // A failed start goes through the same reading as a finished run, so both name their problems
    // alike. `runningOutput` stays empty, as there is nothing to stop.
    ConverterEndFacts facts;
    facts.end = start;
    PreviewState next = Failed(style, ReadConverterEnd(facts).problem.value_or(ConversionProblem::Kind::StartFailed));
    next.problem.end = start;
    next.problem.command = plan.command.Text();
    results[style] = next;
    Present(std::move(next));
    return;
  }
  runningOutput = plan.output;
  PreviewState next;
  next.style = style;
  next.phase = PreviewState::Phase::kConverting;
  NoteMissingStyle(next, plan.style);
  Present(std::move(next));
}

void StylePreview::Finished(const ConversionPlan& plan, const RunEnd& run) {
  const std::string& style = plan.style.recorded;
  const ProgramEnd& end = run.program;
  // Cleared before anything is presented: a Select made from within `show` would otherwise take
  // this run as still going and delete the output just made.
  runningOutput.clear();
  // The system error is looked for in the shown tail only, the complaints in all the bytes kept.
  const std::string tail = run.messages.Ending(kShownMessageBytes);
  const std::vector<ConverterComplaint> complaints = ReadComplaints(run.messages.Bytes());

  ConverterEndFacts facts;
  facts.end = end;
  facts.reportedError = ReportedSystemError(tail);
  facts.output = OutputAfterRun(plan.output);
  facts.folderGone = !FolderExists(setup.folder);
  // A full file system is asked about only when the program failed and its folder is still there
  // to ask about.
  facts.folderFull = !end.Succeeded() && !facts.folderGone && FileSystemFull(setup.folder);
  facts.styleNotCopied = plan.styleNotCopied;
  const ConverterEndReading reading = ReadConverterEnd(facts);

  PreviewState next;
  if (reading.converted && !reading.problem) {
    next.style = style;
    next.phase = PreviewState::Phase::kReady;
    next.output = plan.output;
  } else {
    // Converted without its style, a preview would show what was not chosen.
    const ConversionProblem::Kind kind = reading.problem.value_or(ConversionProblem::Kind::ConverterFailed);
    next = Failed(style, kind);
    if (kind == ConversionProblem::Kind::StyleNotCopied) {
      next.problem = StyleNotCopiedNotice(*setup.format, std::string(), plan);
    } else {
      next.problem.folder = setup.folder;
    }
    // Set after the branch, since the notice for an uncopied style replaces the whole problem.
    next.problem.end = end;
    next.problem.converterTail = tail;
    RemoveFile(plan.output);
  }
  next.complaints = complaints;
  NoteMissingStyle(next, plan.style);
  // Failures are kept too, so coming back to this style shows the same failure without a new run,
  // until DropResults.
  results[style] = next;
  Present(std::move(next));
}

void StylePreview::StopRunning() {
  if (runningOutput.empty()) {
    return;
  }
  programs->Stop();
  // Removed only after the program is stopped, so that it cannot go on writing the file.
  RemoveFile(runningOutput);
  runningOutput.clear();
}

void StylePreview::DropResults() {
  StopRunning();
  for (const auto& [style, result] : results) {
    if (result.output != state.output) {
      RemoveFile(result.output);
    } else if (!result.output.empty()) {
      // For example, with html-1 on show it is put aside here, stays through the converting state,
      // and is deleted by Present once html-2 is ready or has failed.
      superseded.push_back(result.output);  // still shown: it goes when the next is
    }
  }
  results.clear();
}

void StylePreview::ConvertAgain() {
  if (shutDown || state.phase == PreviewState::Phase::kIdle) {
    return;
  }
  StopRunning();
  if (setup.folder.empty()) {
    return;  // its failure stands
  }
  // Passes a reference into `state`, which Present replaces: StartConversion must not read `style`
  // after presenting.
  StartConversion(state.style);
}

void StylePreview::Shutdown() {
  StopRunning();
  // The destructor comes here again after an explicit Shutdown, so Release has to bear a second
  // call. Finished outputs are left for the folder's owner to remove.
  programs->Release();
  shutDown = true;
}

void StylePreview::Present(PreviewState next) {
  state = std::move(next);
  if (state.phase == PreviewState::Phase::kReady || state.phase == PreviewState::Phase::kFailed) {
    for (const std::string& path : superseded) {
      if (path != state.output) {
        RemoveFile(path);
      }
    }
    superseded.clear();
  }
  if (show) {
    // Hands over `state` itself, not a copy: a Select made inside `show` changes what the
    // reference holds.
    show(state);
  }
}

std::string FileUrl(const std::string& absolutePath) { return "file://" + PercentEncodedPath(absolutePath); }

PreviewDocument ChoosePreviewDocument(const std::string& rstFile, const std::string& samplePath) {
  using Reason = PreviewDocumentReason;
  if (rstFile.empty()) {
    return {samplePath, Reason::NoDocumentGiven};
  }
  std::error_code error;
  // Follows symbolic links, so a link to a regular file is accepted. A path that cannot be
  // examined is reported as not found.
  const fs::file_status status = fs::status(rstFile, error);
  if (error || !fs::exists(status)) {
    return {samplePath, Reason::DocumentNotFound};
  }
  if (!fs::is_regular_file(status)) {
    return {samplePath, Reason::NotARegularFile};
  }
  if (!HasContent(rstFile)) {
    return {samplePath, Reason::EmptyDocument};
  }
  return {rstFile, Reason::TheDocument};
}
