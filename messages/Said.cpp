/*
 * Passes catalogue texts on unchanged and fills numbered placeholders in one left-to-right pass,
 * appending arguments without scanning them.
 */
#include "messages/Said.h"

#include <vector>

std::string Said(const char* english) { return english; }

std::string Fill(const std::string& text, std::initializer_list<std::string> arguments) {
  const std::vector<std::string> given(arguments);
  std::string filled;
  filled.reserve(text.size());
  for (std::string::size_type at = 0; at < text.size(); ++at) {
    const char mark = text[at];
    if (mark != '%' || at + 1 == text.size()) {
      filled += mark;
      continue;
    }
    const char next = text[at + 1];
    if (next == '%') {
      filled += '%';
      // Steps past the second character too, so "%%1" gives "%1" and not an argument.
      ++at;
    } else if (next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < given.size()) {
      filled += given[static_cast<std::size_t>(next - '1')];
      ++at;
    } else {
      // With two arguments "%3" lands here, and its "3" is copied on the next round.
      filled += mark;  // not a placeholder: kept as written
    }
  }
  return filled;
}
