/*
 * Turns what is known of a finished converter run into one verdict: converted or not, and the
 * problem to tell. OutputAfterRun and ReportedSystemError supply two of the facts, from the output
 * file and from the converter's messages, and ReadConverterEnd weighs them with the exit status.
 * The order of its tests decides which cause is named when several hold.
 */
#include "conversion/ConverterEnd.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <system_error>

ConverterEndReading ReadConverterEnd(const ConverterEndFacts& facts) {
  using Kind = ConversionProblem::Kind;
  using Output = ConverterEndFacts::Output;
  const ProgramEnd& end = facts.end;
  ConverterEndReading reading;
  if (!end.Started()) {
    reading.problem = Kind::StartFailed;
    return reading;
  }
  // Output that was not looked at counts as written, so the exit status alone then decides.
  if (end.Succeeded() && (facts.output == Output::kNotLooked || facts.output == Output::kWritten)) {
    reading.converted = true;
    if (facts.styleNotCopied) {
      reading.problem = Kind::StyleNotCopied;
    }
    return reading;
  }
  // What a failure owes to the folder it writes into rather than to the
  // converter: the folder gone (a temporary files cleaner), its file system
  // full, or the previews' file size limit, which a Python converter meets
  // as EFBIG, ignoring the limit's signal.
  if (facts.folderGone) {
    reading.problem = Kind::FolderRemoved;
  } else if (!end.Succeeded() && (facts.folderFull || facts.reportedError == ENOSPC)) {
    // A reported number counts only after a failure: a converter that exits with 0 may have
    // printed an error it got over.
    reading.problem = Kind::NoSpace;
  } else if (end.pastFileSizeLimit || (!end.Succeeded() && facts.reportedError == EFBIG)) {
    reading.problem = Kind::FileTooLarge;
  } else {
    reading.problem = end.Succeeded() ? Kind::NoOutput : Kind::ConverterFailed;
  }
  return reading;
}

int ReportedSystemError(const std::string& messages) {
  static const std::string kMark = "[Errno ";
  constexpr std::size_t kMostDigits = 6;
  // Searches backwards so that the last report wins; a mark without a number and "]" is passed
  // over for the one before it.
  for (std::size_t from = messages.size(); from > 0;) {
    const std::size_t at = messages.rfind(kMark, from - 1);
    if (at == std::string::npos) {
      break;
    }
    const std::size_t first = at + kMark.size();
    std::size_t digit = first;
    int number = 0;
    // Six digits at most keep the number within an int; "[Errno 1234567]" stops at the 7, which is
    // no "]", and is passed over.
    while (digit < messages.size() && digit - first < kMostDigits && messages[digit] >= '0' &&
           messages[digit] <= '9') {
      number = number * 10 + (messages[digit] - '0');
      ++digit;
    }
    if (digit > first && digit < messages.size() && messages[digit] == ']') {
      return number;
    }
    from = at;
  }
  return 0;
}

ConverterEndFacts::Output OutputAfterRun(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(std::filesystem::u8path(path), error);
  if (error) {
    return ConverterEndFacts::Output::kMissing;
  }
  return size > 0 ? ConverterEndFacts::Output::kWritten : ConverterEndFacts::Output::kEmpty;
}
