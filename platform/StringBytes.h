#pragma once

#include <string>

#include <wx/string.h>

// The one place where our byte strings meet the toolkit's wide strings.
// Paths are bytes on Linux and need not be UTF-8, so conversion must never
// lose or alter them: valid UTF-8 becomes the characters it encodes, and each
// byte that is not part of valid UTF-8 is carried as the lone surrogate
// U+DC80 + byte, which ToBytes turns back into that byte.

// Where ToWx carries a byte that is not part of valid UTF-8: at this plus the byte.
inline constexpr char32_t kRawByteEscapeBase = 0xDC80;

wxString ToWx(const std::string& bytes);
std::string ToBytes(const wxString& text);

// For text a person reads in a widget (a message box): as ToWx, but each byte
// that is not part of valid UTF-8 shows as U+FFFD, since the widgets take
// only valid text. Not for strings that must come back as the same bytes.
wxString ToDisplayText(const std::string& bytes);
