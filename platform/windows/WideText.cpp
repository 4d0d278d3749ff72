#include "platform/StringBytes.h"
#include "platform/windows/Utf16.h"

// Windows' names are UTF-16 and the toolkit's strings hold UTF-16 here:
// text goes between them as Utf16.h says, lone surrogates included.
wxString ToWx(const std::string& bytes) { return wxString(Utf8ToUtf16(bytes)); }

wxString ToDisplayText(const std::string& bytes) { return wxString(Utf8ToUtf16(bytes)); }

std::string ToBytes(const wxString& text) { return Utf16ToUtf8(text.ToStdWstring()); }
