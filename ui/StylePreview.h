#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process/CommandLine.h"

// Starts converter children for one preview, one at a time, and reports from
// the event loop how each ended.
class PreviewChildren {
 public:
  virtual ~PreviewChildren() = default;
  // Starts arguments[0], found on PATH, with `arguments` as its argument
  // vector, standard input from /dev/null and standard output and error into
  // `logPath`. `ended` runs once, from the event loop, with the exit status
  // (128 + the signal number when a signal ended it), unless Stop() comes
  // first. Returns false with `error` set when the child cannot be started;
  // `ended` then never runs.
  virtual bool Start(const std::vector<std::string>& arguments, const std::string& logPath,
                     std::function<void(int exitStatus)> ended, std::string& error) = 0;
  // Ends the running child, if any, and waits until it is gone; its `ended`
  // never runs.
  virtual void Stop() = 0;
};

// What the preview area of a page shows.
struct PreviewState {
  enum class Phase { kIdle, kConverting, kReady, kFailed };
  Phase phase = Phase::kIdle;
  std::string style;    // the selection it belongs to; "" when none is chosen
  std::string output;   // kReady: the converted file
  std::string message;  // kFailed: what went wrong, as a person reads it
};

// One page's preview: converts the document with the selected style into a
// private folder and keeps each style's result for its own life. The latest
// selection wins: a conversion still running for an earlier one is stopped
// and its result dropped. Knows no toolkit; children are started through
// PreviewChildren and what to show is handed to `show`.
class StylePreview {
 public:
  // The converter command for a style, writing to `outputPath`.
  using CommandFor = std::function<CommandLine(const std::string& style, const std::string& outputPath)>;

  struct Setup {
    CommandFor command;
    std::string folder;     // private folder for outputs and logs; "" when none could be made
    std::string prefix;     // start of the file names, e.g. "pdf"
    std::string extension;  // of the outputs, with its dot: ".pdf"
  };

  StylePreview(Setup setup, std::unique_ptr<PreviewChildren> children,
               std::function<void(const PreviewState&)> show);
  ~StylePreview();
  StylePreview(const StylePreview&) = delete;
  StylePreview& operator=(const StylePreview&) = delete;

  // Shows `style`: from the cache at once, or after a conversion.
  void Select(const std::string& style);
  // Stops a running conversion for good; later selections are ignored.
  void Shutdown();

  const PreviewState& State() const { return state; }
  // How many conversions were started so far.
  int Conversions() const { return counter; }

 private:
  void Present(PreviewState next);
  void Finished(const std::string& style, const std::string& program, const std::string& output,
                const std::string& log, int exitStatus);
  void StopRunning();

  Setup setup;
  std::unique_ptr<PreviewChildren> children;
  std::function<void(const PreviewState&)> show;
  std::map<std::string, PreviewState> results;  // finished ones, by style
  PreviewState state;
  std::string runningOutput;  // files of the running conversion, dropped if it is stopped
  std::string runningLog;
  int counter = 0;
  bool shutDown = false;
};

// What a failed conversion left in its log, for the preview area: the last
// `limit` bytes at most, cut at a line start, trailing blank lines dropped.
std::string LogTail(const std::string& log, std::size_t limit = 4000);

// A file: URL for an absolute path, each byte outside the unreserved set and
// "/" written as %XX, so that any path comes through byte for byte.
std::string FileUrl(const std::string& absolutePath);

// What the previews convert: the document itself, or a shipped sample when
// it does not exist, is not a file or is empty; `notice` then says why.
struct PreviewDocument {
  std::string path;
  std::string notice;  // "" for the document itself
};
PreviewDocument ChoosePreviewDocument(const std::string& rstFile, const std::string& samplePath);
