#include "process/ErrorTail.h"

#include <deque>
#include <utility>

namespace {

// The kept bytes are cut back to kKeptMessageBytes only once they hold this
// many times as much: not at every piece that arrives.
constexpr std::size_t kTrimFactor = 2;

bool Blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

ErrorTail::ErrorTail(std::size_t maxLines, std::size_t maxLineBytes)
    : maxLines(maxLines), maxLineBytes(maxLineBytes) {}

void ErrorTail::Received(const char* bytes, std::size_t size) {
  if (size >= kKeptMessageBytes) {
    kept.assign(bytes + size - kKeptMessageBytes, kKeptMessageBytes);
    cut = true;
    return;
  }
  kept.append(bytes, size);
  if (kept.size() > kTrimFactor * kKeptMessageBytes) {
    kept.erase(0, kept.size() - kKeptMessageBytes);
    cut = true;
  }
}

std::string ErrorTail::Bytes() const {
  return kept.size() > kKeptMessageBytes ? kept.substr(kept.size() - kKeptMessageBytes) : kept;
}

std::string ErrorTail::Text() const {
  const std::string bytes = Bytes();
  std::deque<std::string> all;
  std::string::size_type start = 0;
  while (start < bytes.size()) {
    const std::string::size_type newline = bytes.find('\n', start);
    const std::string::size_type end = newline == std::string::npos ? bytes.size() : newline;
    std::string line = bytes.substr(start, end - start);
    if (newline != std::string::npos && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.size() > maxLineBytes) {
      line.resize(maxLineBytes);
      line += "...";
    }
    all.push_back(std::move(line));
    if (all.size() > maxLines) {
      all.pop_front();
    }
    start = end + 1;
  }
  // Blank lines at either end say nothing.
  while (!all.empty() && Blank(all.front())) {
    all.pop_front();
  }
  while (!all.empty() && Blank(all.back())) {
    all.pop_back();
  }
  std::string text;
  for (const std::string& line : all) {
    if (&line != &all.front()) {
      text += '\n';
    }
    text += line;
  }
  return text;
}

std::string ErrorTail::Ending(std::size_t limit) const {
  const std::string bytes = Bytes();
  const bool shortened = cut || bytes.size() > limit;
  const std::string log = bytes.size() > limit ? bytes.substr(bytes.size() - limit) : bytes;
  std::size_t end = log.size();
  while (end > 0 && (log[end - 1] == '\n' || log[end - 1] == '\r' || log[end - 1] == ' ')) {
    --end;
  }
  std::size_t begin = 0;
  if (shortened) {
    // Cut at the first line start within what is left, unless that drops it all.
    const std::size_t newline = log.find('\n');
    begin = newline == std::string::npos || newline + 1 >= end ? 0 : newline + 1;
  }
  const std::string tail = log.substr(begin, end - begin);
  return shortened ? "\xe2\x80\xa6\n" + tail : tail;  // an ellipsis where the start was cut
}
