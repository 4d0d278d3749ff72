#pragma once

#include <string>

#include <wx/string.h>

// The one place where our byte strings meet the toolkit's wide strings.
// Paths are bytes on Linux and need not be UTF-8, so conversion must never
// lose or alter them: valid UTF-8 becomes the characters it encodes, and each
// byte that is not part of valid UTF-8 is carried as the lone surrogate
// U+DC80 + byte, which ToBytes turns back into that byte.

wxString ToWx(const std::string& bytes);
std::string ToBytes(const wxString& text);

bool IsValidUtf8(const std::string& bytes);

// For text a person reads in a widget (a message box): as ToWx, but each byte
// that is not part of valid UTF-8 shows as U+FFFD, since the widgets take
// only valid text. Not for strings that must come back as the same bytes.
wxString ToDisplayText(const std::string& bytes);

// A path as a URL's path: each byte outside the unreserved set and "/"
// written as %XX, so that any path comes through byte for byte.
std::string PercentEncodedPath(const std::string& path);
