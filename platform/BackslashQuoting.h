#pragma once

#include <cstddef>
#include <string>

// `argument` in double quotes as the C runtime and CommandLineToArgvW read
// it back: inside quotes, 2n backslashes before a quote give n backslashes
// and end the quoted part; 2n+1 give n backslashes and a literal quote.
// Backslashes anywhere else stand for themselves. A quote is always written
// as \" here, never as "": the two parsers read "" inside quotes differently.
template <typename Char>
std::basic_string<Char> BackslashQuoted(const std::basic_string<Char>& argument) {
  const Char backslash = Char('\\');
  const Char quote = Char('"');
  std::basic_string<Char> quoted(1, quote);
  std::size_t backslashes = 0;
  for (const Char c : argument) {
    if (c == backslash) {
      ++backslashes;
      continue;
    }
    if (c == quote) {
      quoted.append(backslashes * 2 + 1, backslash);
    } else {
      quoted.append(backslashes, backslash);
    }
    backslashes = 0;
    quoted += c;
  }
  // Those before the closing quote are doubled, so that it stays a quote.
  quoted.append(backslashes * 2, backslash);
  quoted += quote;
  return quoted;
}
