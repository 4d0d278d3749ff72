#pragma once

#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/OutputFormats.h"

class FileConfigStore;

// How one conversion went.
struct ConversionOutcome {
  bool attempted = false;  // false for an empty document path: nothing to convert
  bool succeeded = false;  // the converter ran and exited with 0 (or there was nothing to do)
  std::vector<UserMessage> told;  // what the user was told on the way, in order
};

// Converts `rstFile` to `format` with the style recorded for it (or the
// format's conversion default), next to the document. What goes wrong is
// told to the user: a recorded style file that is missing on stderr before
// the converter runs, a failure on stderr and in a box. Unless stderr is a
// terminal, the converter's stderr passes through Quorel, so that a failure's
// box can show its last lines.
ConversionOutcome Convert(const OutputFormat& format, const std::string& rstFile, const FileConfigStore& config,
                          const std::string& exeDir);
