#include "process/ErrorTail.h"

ErrorTail::ErrorTail(std::size_t maxLines, std::size_t maxLineBytes)
    : maxLines(maxLines), maxLineBytes(maxLineBytes) {}

void ErrorTail::Received(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      EndLine();
    } else if (current.size() < maxLineBytes) {
      current += c;
    } else {
      currentCut = true;
    }
  }
}

void ErrorTail::EndLine() {
  if (!current.empty() && current.back() == '\r') {
    current.pop_back();
  }
  if (currentCut) {
    current += "...";
  }
  lines.push_back(std::move(current));
  current.clear();
  currentCut = false;
  if (lines.size() > maxLines) {
    lines.pop_front();
  }
}

std::string ErrorTail::Text() const {
  std::deque<std::string> all = lines;
  if (!current.empty()) {
    all.push_back(current + (currentCut ? "..." : ""));
    if (all.size() > maxLines) {
      all.pop_front();
    }
  }
  // Blank lines at either end say nothing.
  while (!all.empty() && all.front().find_first_not_of(" \t\r") == std::string::npos) {
    all.pop_front();
  }
  while (!all.empty() && all.back().find_first_not_of(" \t\r") == std::string::npos) {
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
