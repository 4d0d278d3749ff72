#include "preview/StylePreview.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "conversion/StyleCopy.h"
#include "platform/FolderState.h"
#include "platform/Paths.h"
#include "platform/PercentEncoding.h"

namespace {

namespace fs = std::filesystem;

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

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
    results[style] = next;
    Present(std::move(next));
    return;
  }
  StartConversion(style);
}

void StylePreview::StartConversion(const std::string& style) {
  // Numbered files: style names may hold any bytes, and a stopped run's
  // leftovers never meet a later one.
  const std::string stem =
      JoinPath(setup.folder, setup.format->switchName + std::string("-") + std::to_string(++counter));
  const std::string output = stem + setup.format->outputSuffix;
  ResolvedStyle resolved;
  if (setup.resolve) {
    resolved = setup.resolve(style);
  } else {
    resolved.recorded = resolved.name = resolved.file = resolved.path = style;
  }
  if (NeedsStyleCopy(resolved)) {
    // Should even this fail, the converter says it found no style.
    static_cast<void>(UseStyleCopy(resolved, stem + "-" + StyleCopyName(resolved)));
  }
  const CommandLine command = setup.command(resolved, output);
  const ProgramEnd start = programs->Start(command.Arguments(), setup.folder,
                                           [this, resolved, output](const RunEnd& end) { Finished(resolved, output, end); });
  if (!start.Started()) {
    PreviewState next = Failed(style, ConversionProblem::Kind::StartFailed);
    next.problem.end = start;
    next.problem.command = command.Text();
    results[style] = next;
    Present(std::move(next));
    return;
  }
  runningOutput = output;
  PreviewState next;
  next.style = style;
  next.phase = PreviewState::Phase::kConverting;
  NoteMissingStyle(next, resolved);
  Present(std::move(next));
}

void StylePreview::Finished(const ResolvedStyle& resolved, const std::string& output, const RunEnd& run) {
  const std::string& style = resolved.recorded;
  const ProgramEnd& end = run.program;
  runningOutput.clear();
  const std::string tail = run.messages.Ending(kShownMessageBytes);
  const std::vector<ConverterComplaint> complaints = ReadComplaints(run.messages.Bytes());

  PreviewState next;
  if (end.Succeeded() && HasContent(output)) {
    next.style = style;
    next.phase = PreviewState::Phase::kReady;
    next.output = output;
  } else {
    next = Failed(style, FailureKind(end, tail));
    next.problem.end = end;
    next.problem.converterTail = tail;
    next.problem.folder = setup.folder;
    RemoveFile(output);
  }
  next.complaints = complaints;
  NoteMissingStyle(next, resolved);
  results[style] = next;
  Present(std::move(next));
}

// What a failure owes to the private folder rather than to the converter:
// the folder gone (a temporary files cleaner), its file system full, or the
// previews' file size limit.
ConversionProblem::Kind StylePreview::FailureKind(const ProgramEnd& end, const std::string& tail) const {
  if (!FolderExists(setup.folder)) {
    return ConversionProblem::Kind::FolderRemoved;
  }
  if (!end.Succeeded() &&
      (FileSystemFull(setup.folder) || tail.find(std::strerror(ENOSPC)) != std::string::npos)) {
    return ConversionProblem::Kind::NoSpace;
  }
  // A Python converter ignores the limit's signal, and meets EFBIG instead.
  if (end.pastFileSizeLimit || (!end.Succeeded() && tail.find(std::strerror(EFBIG)) != std::string::npos)) {
    return ConversionProblem::Kind::FileTooLarge;
  }
  return end.Succeeded() ? ConversionProblem::Kind::NoOutput : ConversionProblem::Kind::ConverterFailed;
}

void StylePreview::StopRunning() {
  if (runningOutput.empty()) {
    return;
  }
  programs->Stop();
  RemoveFile(runningOutput);
  runningOutput.clear();
}

void StylePreview::DropResults() {
  StopRunning();
  for (const auto& [style, result] : results) {
    if (result.output != state.output) {
      RemoveFile(result.output);
    } else if (!result.output.empty()) {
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
  StartConversion(state.style);
}

void StylePreview::Shutdown() {
  StopRunning();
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
