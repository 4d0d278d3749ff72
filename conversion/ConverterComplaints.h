#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Process.h"

// How grave a converter finds what it complains about, in docutils' terms.
// rst2pdf's own levels map onto these: DEBUG and INFO to kInfo, CRITICAL to
// kSevere.
enum class ComplaintSeverity { kInfo, kWarning, kError, kSevere };
inline constexpr std::size_t kComplaintSeverityCount = 4;

// One thing a converter said about the document, in its own words.
struct ConverterComplaint {
  ComplaintSeverity severity = ComplaintSeverity::kWarning;
  int line = 0;         // the document's line it names; 0 when it names none
  std::string message;  // its text, continuation lines joined by "\n"
  std::string file;     // the file it names; "" when it names none (rst2pdf's own)

  bool operator==(const ConverterComplaint& other) const {
    return severity == other.severity && line == other.line && message == other.message && file == other.file;
  }
};

// How many complaints of each severity, indexed by ComplaintSeverity.
using ComplaintCounts = std::array<int, kComplaintSeverityCount>;

// Reads the converters' messages as they come, a piece at a time, into
// complaints: docutils' "file:line: (LEVEL/n) text" (and "file:: (LEVEL/n)"
// without a line), whose text goes on on the lines after it up to a blank
// line (what follows, a quote of the source, is not the message), and
// rst2pdf's "[LEVEL] module.py:NNN text" lines (where module.py:NNN is a
// place in rst2pdf's own code, not in the document, and is left out).
// Anything else is not a complaint. However much a converter writes, only
// the first kKeptComplaints complaints and a bounded line are kept; all are
// counted.
//
// docutils quotes the document's own lines after a blank line, and a quote
// may read like a message: once a quote has begun, a docutils line counts
// only when it names a file a message named before the first quote, or an
// absolute path (as docutils names an included file); the others are the
// document's words. A message's text keeps no control or direction-changing
// characters, which could make its row read as another.
class ComplaintReader final : public ErrorOutputListener {
 public:
  static constexpr std::size_t kKeptComplaints = 1000;
  static constexpr std::size_t kMaxLineBytes = 4000;

  void Received(const char* bytes, std::size_t size) override;
  // The messages have ended: a last line without a line break counts too.
  void Finish();

  const std::vector<ConverterComplaint>& Complaints() const { return complaints; }
  const ComplaintCounts& Counts() const { return counts; }

 private:
  void TakeLine(const std::string& line);
  void Add(ConverterComplaint complaint);

  std::vector<ConverterComplaint> complaints;
  ComplaintCounts counts{};
  std::string current;
  bool lineCut = false;
  bool continuing = false;  // lines still belong to the last complaint kept
  bool quoted = false;      // a quote of the document has begun: messages' files are checked
  std::vector<std::string> namedFiles;  // the files named before that
};

// The complaints in a whole text of converter messages.
std::vector<ConverterComplaint> ReadComplaints(const std::string& messages);
