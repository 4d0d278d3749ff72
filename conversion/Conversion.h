#pragma once

#include <string>

#include "conversion/ConversionProblem.h"
#include "conversion/ConverterComplaints.h"
#include "conversion/OutputFormats.h"

class FileConfigStore;

// Told what a conversion meets, when it meets it: a notice comes before the
// converter's own messages.
class ConversionListener {
 public:
  virtual ~ConversionListener() = default;
  virtual void Problem(const ConversionProblem& problem) = 0;
};

// How one conversion went.
struct ConversionOutcome {
  bool attempted = false;  // false for an empty document path: nothing to convert
  bool succeeded = false;  // the converter ran and exited with 0 (or there was nothing to do)
};

// Converts `rstFile` to `format` with the style recorded for it (or the
// format's conversion default), next to the document, and tells `listener`
// what goes wrong. Unless stderr is a terminal, the converter's stderr
// passes through Quorel, so that a failure can name its last lines. With
// `complaints`, it always does (a terminal too), and the converter's
// complaints about the document are read into it.
ConversionOutcome Convert(const OutputFormat& format, const std::string& rstFile, const FileConfigStore& config,
                          const std::string& exeDir, ConversionListener& listener,
                          ComplaintReader* complaints = nullptr);
