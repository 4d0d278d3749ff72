#pragma once

#include <cstdint>
#include <string>

struct PlainFileRead {
  enum class State {
    Missing,     // nothing there, or not a plain file (a folder of that name)
    Read,        // `bytes` hold the whole file
    Unreadable,  // a plain file that could not be read; `error` says why
    TooLarge,    // larger than the limit; nothing was read
  };
  State state = State::Missing;
  int error = 0;
  std::uint64_t size = 0;
};

// Reads a plain file whole, unless it is larger than `limit` bytes, which is
// checked before anything is read.
PlainFileRead ReadPlainFile(const std::string& path, std::uint64_t limit, std::string& bytes);

// Whether a plain file (or a link to one) is at `path`.
bool IsPlainFile(const std::string& path);
