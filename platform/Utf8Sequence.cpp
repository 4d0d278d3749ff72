/*
 * Decodes, checks and writes UTF-8 one sequence at a time. Utf8FormLength does the decoding and
 * lets surrogates through; Utf8SequenceLength refuses those as well, and IsValidUtf8 advances by
 * the lengths it returns. `pos` must lie inside the string, and the code point means something
 * only when the length is not 0.
 */
#include "platform/Utf8Sequence.h"

#include <cstdint>

std::size_t Utf8FormLength(const std::string& s, std::size_t pos, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(pos);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and 80 to BF only continue a sequence, so none of
  // them may lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > s.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(pos + i);
    if ((next & 0xC0u) != 0x80u) {
      return 0;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  // Refuses overlong forms, as E0 80 80 gives 0, below 0x800, and values past the last code point,
  // as F4 90 80 80 gives 0x110000.
  if (codePoint < minimum || codePoint > 0x10FFFF) {
    return 0;
  }
  return length;
}

std::size_t Utf8SequenceLength(const std::string& s, std::size_t pos, char32_t& codePoint) {
  const std::size_t length = Utf8FormLength(s, pos, codePoint);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  return length != 0 && surrogate ? 0 : length;
}

// The thresholds match the minimums in Utf8FormLength, so each code point up to 0x10FFFF gets its
// shortest form.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(const std::string& bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp = 0;
    const std::size_t length = Utf8SequenceLength(bytes, pos, cp);
    if (length == 0) {
      return false;
    }
    pos += length;
  }
  return true;
}
