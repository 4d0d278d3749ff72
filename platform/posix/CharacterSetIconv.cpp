/*
 * Builds a table from each byte value to its code point by having iconv decode every byte alone.
 */
#include <iconv.h>

#include <cstddef>

#include "platform/CharacterSet.h"

// As the system's converter reads each byte alone.
bool SingleByteCharacters(const char* name, int (&map)[256]) {
  const iconv_t converter = iconv_open("UTF-32LE", name);
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
    return false;
  }
  map[0] = 0;
  for (int byte = 1; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    char* inPosition = &in;
    std::size_t inLeft = 1;
    unsigned char out[8] = {};
    char* outPosition = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    // Back to the initial state, so that a failed or incomplete byte cannot affect the next.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const bool one = iconv(converter, &inPosition, &inLeft, &outPosition, &outLeft) != static_cast<std::size_t>(-1) &&
                     inLeft == 0 && outLeft == sizeof out - 4;
    // In ISO-8859-1, byte 0xE9 comes out as E9 00 00 00 and maps to 0xE9; -1 marks a byte that is
    // not exactly one character.
    map[byte] = one ? static_cast<int>(out[0] | (out[1] << 8) | (out[2] << 16)) : -1;
  }
  iconv_close(converter);
  return true;
}
