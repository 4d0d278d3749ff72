#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/PlainFile.h"

// Reads an opened plain file measured at `size` bytes to its end, up to
// `limit` (TooLarge at once when `size` is over it): one read of the size it
// had when measured, then whatever was added since. `read(buffer, room)`
// gives the bytes read, 0 at the end, or a negative number with `error` set.
template <typename Read>
PlainFileRead ReadToEnd(std::uint64_t size, std::uint64_t limit, std::string& bytes, Read read) {
  PlainFileRead result;
  result.size = size;
  if (size > limit) {
    result.state = PlainFileRead::State::TooLarge;
    return result;
  }
  std::string contents(static_cast<std::string::size_type>(result.size) + 1, '\0');
  std::string::size_type done = 0;
  for (;;) {
    if (done == contents.size()) {
      if (contents.size() > limit) {
        result.state = PlainFileRead::State::TooLarge;
        return result;
      }
      contents.resize(contents.size() + 65536);
    }
    int error = 0;
    const std::int64_t got = read(contents.data() + done, contents.size() - done, error);
    if (got < 0) {
      result.state = PlainFileRead::State::Unreadable;
      result.error = error;
      return result;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::string::size_type>(got);
  }
  if (done > limit) {
    result.state = PlainFileRead::State::TooLarge;
    return result;
  }
  contents.resize(done);
  bytes = std::move(contents);
  result.size = done;
  result.state = PlainFileRead::State::Read;
  return result;
}
