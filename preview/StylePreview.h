#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/ConversionPlan.h"
#include "conversion/ConversionProblem.h"
#include "conversion/ConverterComplaints.h"
#include "conversion/OutputFormats.h"
#include "conversion/StyleCatalogue.h"
#include "preview/BackgroundPrograms.h"
#include "process/CommandLine.h"
#include "preview/PreviewDocumentReason.h"

// What the preview area of a page shows.
struct PreviewState {
  enum class Phase { kIdle, kConverting, kReady, kFailed };
  Phase phase = Phase::kIdle;
  std::string style;          // the selection it belongs to; "" when none is chosen
  std::string output;         // kReady: the converted file
  ConversionProblem problem;  // kFailed: what went wrong
  // The style is in none of the places the list looks (gone since it was
  // listed): the converter runs without it, and the preview says so.
  bool styleMissing = false;
  ConversionProblem styleNotice;  // when styleMissing: a StyleMissing problem
  // kReady, kFailed: what the converter complained of in the document.
  std::vector<ConverterComplaint> complaints;
};

// One page's preview: converts the document with the selected style into a
// private folder and keeps each style's result for its own life. The latest
// selection wins: a conversion still running for an earlier one is stopped
// and its result dropped. Knows no toolkit; converters are started through
// BackgroundPrograms and what to show is handed to `show`.
class StylePreview {
 public:
  // The converter command for a style, writing to its output path.
  using CommandFor = ConverterCommandFor;

  struct Setup {
    const OutputFormat* format = nullptr;  // names the files, and the converter in messages
    CommandFor command;
    std::string folder;        // private folder for outputs and logs; "" when none could be made
    std::string folderParent;  // where it was to be made, and why it could not
    int folderError = 0;
    // Looks a chosen style up, once per conversion (unset: every style is
    // found as it is named).
    std::function<ResolvedStyle(const std::string& style)> resolve;
  };

  StylePreview(Setup setup, std::unique_ptr<BackgroundPrograms> programs,
               std::function<void(const PreviewState&)> show);
  ~StylePreview();
  StylePreview(const StylePreview&) = delete;
  StylePreview& operator=(const StylePreview&) = delete;

  // Shows `style`: from the results kept at once, or after a conversion.
  void Select(const std::string& style);
  // The document changed: stops a running conversion and forgets the kept
  // results, which showed it as it was. What is shown stays until the next.
  void DropResults();
  // Converts the selection shown anew, if there is one.
  void ConvertAgain();
  // Stops a running conversion for good; later selections are ignored.
  void Shutdown();

  const PreviewState& State() const { return state; }
  // How many conversions were started so far.
  int Conversions() const { return counter; }

 private:
  void Present(PreviewState next);
  void StartConversion(const std::string& style);
  void Finished(const ConversionPlan& plan, const RunEnd& run);
  void StopRunning();
  PreviewState Failed(const std::string& style, ConversionProblem::Kind kind) const;
  void NoteMissingStyle(PreviewState& state, const ResolvedStyle& style) const;

  Setup setup;
  std::unique_ptr<BackgroundPrograms> programs;
  std::function<void(const PreviewState&)> show;
  std::map<std::string, PreviewState> results;  // finished ones, by style
  PreviewState state;
  std::string runningOutput;  // the running conversion's output, dropped if it is stopped; "" when none runs
  std::vector<std::string> superseded;  // results of an earlier document still on show
  int counter = 0;
  bool shutDown = false;
};

// How much of a failed conversion's last messages a preview shows (see
// ErrorTail::Ending).
inline constexpr std::size_t kShownMessageBytes = 4000;

// A file: URL for an absolute path, each byte outside the unreserved set and
// "/" written as %XX, so that any path comes through byte for byte.
std::string FileUrl(const std::string& absolutePath);

// What the previews convert: the document itself, or a shipped sample when
// it does not exist, is not a file or is empty; `reason` then says why.
struct PreviewDocument {
  std::string path;
  PreviewDocumentReason reason = PreviewDocumentReason::TheDocument;
};
PreviewDocument ChoosePreviewDocument(const std::string& rstFile, const std::string& samplePath);
