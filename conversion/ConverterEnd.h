#pragma once

#include <optional>
#include <string>

#include "conversion/ConversionProblem.h"
#include "platform/Process.h"

// What is known of how a converter's run ended, as facts; the same for a
// conversion and a preview.
struct ConverterEndFacts {
  enum class Output { kNotLooked, kMissing, kEmpty, kWritten };

  ProgramEnd end;          // why it did not start, or its exit status or signal
  int reportedError = 0;   // the system's error number it reported last (ReportedSystemError), 0 for none
  Output output = Output::kNotLooked;  // its output file after the run
  bool folderGone = false;     // the folder it writes into went while it ran
  bool folderFull = false;     // that folder's file system has no room left
  bool styleNotCopied = false;  // its style was split, no copy could be made (ConversionPlan)
};

// What the facts mean.
struct ConverterEndReading {
  // It started, exited with 0 and, where its output was looked at, wrote it.
  bool converted = false;
  // Why it did not convert; when it did, what its output lacks (its style:
  // StyleNotCopied), if anything.
  std::optional<ConversionProblem::Kind> problem;
};

ConverterEndReading ReadConverterEnd(const ConverterEndFacts& facts);

// The last error number a Python converter reported in `messages` (an
// OSError's "[Errno 28]"): its words vary with the language and the system,
// the number is the system's own. 0 when there is none.
int ReportedSystemError(const std::string& messages);

// What became of a run's output file at `path`.
ConverterEndFacts::Output OutputAfterRun(const std::string& path);
