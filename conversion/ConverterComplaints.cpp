#include "conversion/ConverterComplaints.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Utf8Sequence.h"

namespace {

struct LevelName {
  std::string_view name;
  ComplaintSeverity severity;
};

// docutils' level names, then rst2pdf's (Python's logging levels).
constexpr LevelName kDocutilsLevels[] = {
    {"DEBUG", ComplaintSeverity::kInfo},
    {"INFO", ComplaintSeverity::kInfo},
    {"WARNING", ComplaintSeverity::kWarning},
    {"ERROR", ComplaintSeverity::kError},
    {"SEVERE", ComplaintSeverity::kSevere},
};
constexpr LevelName kRst2pdfLevels[] = {
    {"DEBUG", ComplaintSeverity::kInfo},       {"INFO", ComplaintSeverity::kInfo},
    {"WARNING", ComplaintSeverity::kWarning},  {"ERROR", ComplaintSeverity::kError},
    {"CRITICAL", ComplaintSeverity::kSevere},
};

template <std::size_t N>
std::optional<ComplaintSeverity> LevelNamed(const LevelName (&levels)[N], std::string_view name) {
  for (const LevelName& level : levels) {
    if (level.name == name) {
      return level.severity;
    }
  }
  return std::nullopt;
}

bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
      return false;
    }
  }
  return true;
}

int LineNumber(std::string_view digits) {
  int line = 0;
  for (const char c : digits) {
    if (line > 100000000) {
      return 0;  // no document has that many lines
    }
    line = line * 10 + (c - '0');
  }
  return line;
}

// "file:line: (LEVEL/n) text", or "file:: (LEVEL/n) text"; the file may
// hold colons itself (C:\...), so the level mark is what is looked for.
std::optional<ConverterComplaint> DocutilsComplaint(std::string_view line) {
  for (std::size_t mark = line.find(": ("); mark != std::string_view::npos; mark = line.find(": (", mark + 1)) {
    const std::size_t slash = line.find('/', mark + 3);
    if (slash == std::string_view::npos) {
      return std::nullopt;
    }
    const std::optional<ComplaintSeverity> severity = LevelNamed(kDocutilsLevels, line.substr(mark + 3, slash - mark - 3));
    const std::size_t close = line.find(") ", slash);
    const std::size_t colon = line.rfind(':', mark == 0 ? 0 : mark - 1);
    if (!severity || close == std::string_view::npos || close == slash + 1 ||
        !AllDigits(line.substr(slash + 1, close - slash - 1)) || mark == 0 || colon == std::string_view::npos ||
        colon == 0 || !AllDigits(line.substr(colon + 1, mark - colon - 1))) {
      continue;
    }
    ConverterComplaint complaint;
    complaint.severity = *severity;
    complaint.file = std::string(line.substr(0, colon));
    complaint.line = LineNumber(line.substr(colon + 1, mark - colon - 1));
    complaint.message = std::string(line.substr(close + 2));
    return complaint;
  }
  return std::nullopt;
}

// "[LEVEL] module.py:NNN text", or "[LEVEL] text".
std::optional<ConverterComplaint> Rst2pdfComplaint(std::string_view line) {
  if (line.empty() || line.front() != '[') {
    return std::nullopt;
  }
  const std::size_t close = line.find("] ");
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<ComplaintSeverity> severity = LevelNamed(kRst2pdfLevels, line.substr(1, close - 1));
  if (!severity) {
    return std::nullopt;
  }
  std::string_view text = line.substr(close + 2);
  const std::size_t space = text.find(' ');
  const std::size_t colon = text.find(".py:");
  if (space != std::string_view::npos && colon != std::string_view::npos && colon < space &&
      AllDigits(text.substr(colon + 4, space - colon - 4))) {
    text.remove_prefix(space + 1);
  }
  ConverterComplaint complaint;
  complaint.severity = *severity;
  complaint.message = std::string(text);
  return complaint;
}

// Characters that are not text (controls), or that change the direction or
// the lines of what follows them, shown as the replacement character.
bool Disguising(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  ForEachUtf8Character(
      std::string(text), SurrogateForms::Refused,
      [&shown](char32_t c) { AppendUtf8(shown, Disguising(c) ? U'\uFFFD' : c); },
      [&shown](unsigned char byte) { shown.push_back(static_cast<char>(byte)); });
  return shown;
}

// How many files a run's messages name before its first quote that are
// remembered: a document and a few it includes.
constexpr std::size_t kNamedFiles = 64;

}  // namespace

void ComplaintReader::Received(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      TakeLine(current);
      current.clear();
      lineCut = false;
    } else if (current.size() < kMaxLineBytes) {
      current.push_back(c);
    } else {
      lineCut = true;
    }
  }
}

void ComplaintReader::Finish() {
  if (!current.empty()) {
    TakeLine(current);
    current.clear();
  }
  lineCut = false;
  continuing = false;
  quoted = false;
  namedFiles.clear();
}

void ComplaintReader::TakeLine(const std::string& raw) {
  std::string_view line(raw);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  // rst2pdf's first: its text may quote a docutils message.
  if (std::optional<ConverterComplaint> complaint = Rst2pdfComplaint(line)) {
    Add(std::move(*complaint));
    return;
  }
  if (std::optional<ConverterComplaint> complaint = DocutilsComplaint(line)) {
    const bool named =
        std::find(namedFiles.begin(), namedFiles.end(), complaint->file) != namedFiles.end();
    if (!quoted || named || std::filesystem::path(complaint->file).is_absolute()) {
      if (!quoted && !named && namedFiles.size() < kNamedFiles) {
        namedFiles.push_back(complaint->file);
      }
      Add(std::move(*complaint));
      return;
    }
    continuing = false;  // the document's words, quoted
    return;
  }
  if (line.empty()) {
    // What follows a blank line once a converter has complained may be a quote.
    quoted = quoted || continuing || !complaints.empty();
    continuing = false;
    return;
  }
  // docutils' own last word once it gives up is no complaint about the document.
  if (line.rfind("Exiting due to level-", 0) == 0) {
    continuing = false;
    return;
  }
  if (continuing && complaints.back().message.size() < kMaxLineBytes * 4) {
    complaints.back().message += '\n';
    complaints.back().message += Shown(line);
  }
}

void ComplaintReader::Add(ConverterComplaint complaint) {
  ++counts.at(static_cast<std::size_t>(complaint.severity));
  continuing = complaints.size() < kKeptComplaints;
  if (continuing) {
    complaint.message = Shown(complaint.message);
    complaints.push_back(std::move(complaint));
  }
}

std::vector<ConverterComplaint> ReadComplaints(const std::string& messages) {
  ComplaintReader reader;
  reader.Received(messages.data(), messages.size());
  reader.Finish();
  return reader.Complaints();
}
