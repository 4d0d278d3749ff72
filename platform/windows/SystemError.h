#pragma once

#include <string>

// The core works with errno values, which app/Messages.cpp words; Windows
// reports its own codes (GetLastError). These give the errno value that
// says the same thing, so that a failure reads alike on both platforms.
int ErrnoFromWindowsError(unsigned long code);

// ErrnoFromWindowsError(GetLastError()).
int LastErrorAsErrno();

// A path as Windows takes it: UTF-16, with '/' written as '\'.
std::wstring WidePath(const std::string& path);
