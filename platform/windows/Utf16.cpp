#include "platform/windows/Utf16.h"

#include <cstddef>

#include "platform/Utf8Sequence.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

std::wstring Utf8ToUtf16(const std::string& bytes) {
  std::wstring units;
  units.reserve(bytes.size());
  ForEachUtf8Character(
      bytes, SurrogateForms::Taken, [&units](char32_t codePoint) { AppendUtf16(units, codePoint); },
      [&units](unsigned char /*byte*/) { units += static_cast<wchar_t>(kReplacement); });
  return units;
}

std::string Utf16ToUtf8(const std::wstring& units) {
  std::string bytes;
  bytes.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Masked: wchar_t is 16 bits on Windows, wider elsewhere; only code
    // units are stored either way.
    const char32_t unit = static_cast<char32_t>(units[i]) & 0xFFFFu;
    if (IsHighSurrogate(unit) && i + 1 < units.size()) {
      const char32_t next = static_cast<char32_t>(units[i + 1]) & 0xFFFFu;
      if (IsLowSurrogate(next)) {
        AppendUtf8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // Anything else, a lone surrogate included, is written as its own code point.
    AppendUtf8(bytes, unit);
  }
  return bytes;
}
