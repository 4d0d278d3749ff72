#pragma once

#include <string>

// How the files made beside a replaced or kept file are named, the same on
// every platform; in the characters of the platform's paths.

// Temporary names tried, one after the other, before a save gives up.
constexpr int kTemporaryNameAttempts = 100;
// Names tried for a kept copy: the base, then the base with ".1" up to ".999".
constexpr int kKeptCopyNames = 1000;

namespace replacement_names {

template <typename Char>
std::basic_string<Char> Widened(const char* ascii) {
  return std::basic_string<Char>(ascii, ascii + std::char_traits<char>::length(ascii));
}

template <typename Char>
std::basic_string<Char> Number(unsigned long number) {
  return Widened<Char>(std::to_string(number).c_str());
}

}  // namespace replacement_names

// Hidden, beside the target, and naming the process that made it, so that a
// later save can tell a leftover of a killed run from a save in progress.
template <typename Char>
std::basic_string<Char> TemporaryPrefixFor(const std::basic_string<Char>& name) {
  using replacement_names::Widened;
  return Widened<Char>(".") + name + Widened<Char>(".tmp-");
}

// The temporary file's name for the `attempt`th try of process `pid`, in
// the folder `folder` ("" or ending in a separator).
template <typename Char>
std::basic_string<Char> TemporaryNameFor(const std::basic_string<Char>& folder, const std::basic_string<Char>& name,
                                         unsigned long pid, int attempt) {
  using replacement_names::Number;
  return folder + TemporaryPrefixFor(name) + Number<Char>(pid) + replacement_names::Widened<Char>("-") +
         Number<Char>(static_cast<unsigned long>(attempt));
}

// The process that made the temporary file `name` (whose name starts with
// `prefix`), 0 when the name is not one of ours.
template <typename Char>
unsigned long ProcessOfTemporary(const std::basic_string<Char>& name, const std::basic_string<Char>& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) {
    return 0;
  }
  unsigned long pid = 0;
  std::size_t at = prefix.size();
  for (; at < name.size() && name[at] >= Char('0') && name[at] <= Char('9'); ++at) {
    pid = pid * 10 + static_cast<unsigned long>(name[at] - Char('0'));
    if (pid > 0xFFFFFFFFUL) {
      return 0;  // no process has such a number
    }
  }
  if (at == prefix.size() || at == name.size() || name[at] != Char('-')) {
    return 0;
  }
  return pid;
}

// The kept copy's `number`th name.
inline std::string KeptCopyName(const std::string& base, int number) {
  return number == 0 ? base : base + "." + std::to_string(number);
}
