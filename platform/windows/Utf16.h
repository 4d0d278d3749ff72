#pragma once

#include <string>

// Windows names files in UTF-16; Quorel holds text as UTF-8 bytes. The wide
// strings here hold UTF-16 code units, as Windows' own wide strings do.
//
// Every name Windows can give survives the trip to UTF-8 and back exactly,
// including those that are not valid UTF-16 (Windows allows a lone
// surrogate in a file name): a lone surrogate is written as the
// three-byte form of its code point, as WTF-8 does, and read back as the
// same lone surrogate.
//
// Bytes that are neither valid UTF-8 nor such a form cannot name anything on
// Windows. Each of them reads as U+FFFD, so that the text stays readable and
// a name that came in damaged shows as damaged, instead of silently meaning
// some other file. Reading never fails.

std::wstring Utf8ToUtf16(const std::string& bytes);
std::string Utf16ToUtf8(const std::wstring& units);
