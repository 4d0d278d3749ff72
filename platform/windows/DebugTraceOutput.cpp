#include "platform/DebugTrace.h"

#include <windows.h>

#include "platform/windows/Utf16.h"

// Seen by a debugger or DebugView, never by the user.
void DebugTrace(const std::string& line) { OutputDebugStringW(Utf8ToUtf16(line).c_str()); }
