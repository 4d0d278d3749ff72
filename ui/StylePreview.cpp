/*
 * Runs one conversion at a time for a preview and remembers how each style turned out. Select
 * answers from the stored results or starts a child, whose end arrives in Finished; both pass the
 * new state on through Present. The name of the running log doubles as the sign that a conversion
 * is under way, so it is set only after a successful start and cleared as soon as the child has
 * ended or been stopped.
 */
#include "ui/StylePreview.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

bool HasContent(const std::string& path) {
  std::error_code error;
  // On failure file_size returns the largest possible number, so the size means nothing until the
  // error has been checked.
  const auto size = fs::file_size(path, error);
  return !error && size > 0;
}

std::string EndedHow(const std::string& program, int exitStatus) {
  // A status of 139 reads as signal 11, while 1 is reported as an exit status.
  if (exitStatus > 128) {
    return program + " was ended by signal " + std::to_string(exitStatus - 128) + ".";
  }
  return program + " failed with exit status " + std::to_string(exitStatus) + ".";
}

}  // namespace

StylePreview::StylePreview(Setup setup, std::unique_ptr<PreviewChildren> children,
                           std::function<void(const PreviewState&)> show)
    : setup(std::move(setup)), children(std::move(children)), show(std::move(show)) {}

// The child's callback holds this object's address; stopping the child here keeps it from running
// afterwards.
StylePreview::~StylePreview() { Shutdown(); }

void StylePreview::Select(const std::string& style) {
  if (shutDown) {
    return;
  }
  const bool current = state.phase != PreviewState::Phase::kIdle && state.style == style;
  if (current) {
    return;  // already shown or on its way
  }
  // Comes before the cache lookup: an earlier style's conversion could otherwise finish later and
  // replace the cached result on display.
  StopRunning();
  const auto cached = results.find(style);
  if (cached != results.end()) {
    Present(cached->second);
    return;
  }
  PreviewState next;
  next.style = style;
  if (setup.folder.empty()) {
    next.phase = PreviewState::Phase::kFailed;
    next.message = "No private folder for previews could be made.";
    results[style] = next;
    Present(std::move(next));
    return;
  }

  // Numbered files: style names may hold any bytes, and a stopped run's
  // leftovers never meet a later one.
  const std::string stem = setup.folder + "/" + setup.prefix + "-" + std::to_string(++counter);
  // With prefix "pdf" and extension ".pdf", the first run writes pdf-1.pdf and pdf-1.log.
  const std::string output = stem + setup.extension;
  const std::string log = stem + ".log";
  const CommandLine command = setup.command(style, output);
  const std::string program = command.Arguments().front();
  std::string error;
  const bool started = children->Start(
      command.Arguments(), log,
      [this, style, program, output, log](int exitStatus) { Finished(style, program, output, log, exitStatus); },
      error);
  if (!started) {
    RemoveFile(log);
    next.phase = PreviewState::Phase::kFailed;
    next.message = program + " could not be started: " + error + ".\n\n" + command.Text();
    // Failures are kept too, so choosing this style again later shows the message without another
    // attempt.
    results[style] = next;
    Present(std::move(next));
    return;
  }
  // Setting these after Start is early enough, because the child's end is reported from the event
  // loop and not from within Start.
  runningOutput = output;
  runningLog = log;
  next.phase = PreviewState::Phase::kConverting;
  Present(std::move(next));
}

void StylePreview::Finished(const std::string& style, const std::string& program, const std::string& output,
                            const std::string& log, int exitStatus) {
  // Cleared before anything is presented: if they stayed set, the next Select would take the child
  // for still running and delete the output that the stored result points to.
  runningOutput.clear();
  runningLog.clear();
  const std::string messages = ReadFile(log);
  RemoveFile(log);

  PreviewState next;
  next.style = style;
  if (exitStatus == 0 && HasContent(output)) {
    next.phase = PreviewState::Phase::kReady;
    next.output = output;
  } else {
    next.phase = PreviewState::Phase::kFailed;
    next.message = exitStatus == 0 ? program + " reported success but wrote no output." : EndedHow(program, exitStatus);
    const std::string tail = LogTail(messages);
    if (!tail.empty()) {
      next.message += "\n\n" + tail;
    }
    RemoveFile(output);
  }
  results[style] = next;
  Present(std::move(next));
}

void StylePreview::StopRunning() {
  if (runningLog.empty()) {
    return;
  }
  children->Stop();
  RemoveFile(runningOutput);
  RemoveFile(runningLog);
  runningOutput.clear();
  runningLog.clear();
}

void StylePreview::Shutdown() {
  StopRunning();
  shutDown = true;
}

void StylePreview::Present(PreviewState next) {
  // Stored before the callback runs, so that State() already agrees with what is being shown.
  state = std::move(next);
  if (show) {
    show(state);
  }
}

std::string LogTail(const std::string& log, std::size_t limit) {
  std::size_t end = log.size();
  while (end > 0 && (log[end - 1] == '\n' || log[end - 1] == '\r' || log[end - 1] == ' ')) {
    --end;
  }
  std::size_t begin = 0;
  if (end > limit) {
    // Looks for the first line break within the last `limit` bytes. With limit 6, "abc\ndefgh" is
    // searched from 3 and gives "defgh"; with limit 4 no break follows, so the plain cut "efgh"
    // stands. A break found in the trimmed end counts as none.
    begin = log.find('\n', end - limit);
    begin = begin == std::string::npos || begin >= end ? end - limit : begin + 1;
  }
  std::string tail = log.substr(begin, end - begin);
  return begin > 0 ? "\xe2\x80\xa6\n" + tail : tail;  // an ellipsis where the start was cut
}

std::string FileUrl(const std::string& absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : absolutePath) {
    // Bytes from 0x80 up can be negative as char and would index before the table. Unsigned, 0xE9
    // gives the digits 14 and 9, so "%E9".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0f];
    }
  }
  return url;
}

PreviewDocument ChoosePreviewDocument(const std::string& rstFile, const std::string& samplePath) {
  const char* const kSample = ": previewing Quorel's sample.";
  if (rstFile.empty()) {
    return {samplePath, std::string("No document given") + kSample};
  }
  std::error_code error;
  // Follows symlinks, so a link to a regular file is accepted, while a folder is treated like a
  // missing document.
  const fs::file_status status = fs::status(rstFile, error);
  if (error || !fs::is_regular_file(status)) {
    return {samplePath, std::string("Document not found") + kSample};
  }
  if (!HasContent(rstFile)) {
    return {samplePath, std::string("Empty document") + kSample};
  }
  return {rstFile, std::string()};
}
