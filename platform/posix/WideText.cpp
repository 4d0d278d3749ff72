#include <cstddef>

#include "platform/StringBytes.h"
#include "platform/Utf8Sequence.h"

// Paths are bytes on Linux: each byte that is not part of valid UTF-8 is
// carried through the toolkit's strings as a lone surrogate.
namespace {

// Valid UTF-8 becomes the characters it encodes; each other byte becomes
// its escape character, or U+FFFD when `forDisplay`.
wxString Decode(const std::string& bytes, bool forDisplay) {
  std::wstring wide;
  wide.reserve(bytes.size());
  ForEachUtf8Character(
      bytes, SurrogateForms::Refused, [&wide](char32_t codePoint) { wide += static_cast<wchar_t>(codePoint); },
      [&wide, forDisplay](unsigned char byte) {
        wide += forDisplay ? L'\uFFFD' : static_cast<wchar_t>(kRawByteEscapeBase + byte);
      });
  return wxString(wide);
}

}  // namespace

wxString ToWx(const std::string& bytes) { return Decode(bytes, false); }

wxString ToDisplayText(const std::string& bytes) { return Decode(bytes, true); }

std::string ToBytes(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  for (const wxUniChar ch : text) {
    const auto cp = static_cast<char32_t>(ch.GetValue());
    if (cp >= kRawByteEscapeBase && cp <= kRawByteEscapeBase + 0xFF) {
      out += static_cast<char>(cp - kRawByteEscapeBase);
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

