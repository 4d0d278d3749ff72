/*
 * Escapes a path one byte at a time, so a multi-byte character becomes one escape for each of its
 * bytes.
 */
#include "platform/PercentEncoding.h"

#include "platform/HexDigits.h"

std::string PercentEncodedPath(const std::string& path) {
  std::string encoded;
  for (const char c : path) {
    // Without the cast, a negative char would index kHexDigits out of bounds.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0x0f];
    }
  }
  return encoded;
}
