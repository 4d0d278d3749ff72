#pragma once

// For an encoding of one byte per character named `name` (windows-1252 and
// the like): in `map`, the code point each byte stands for alone, or -1 for
// a byte that is no character alone (so any byte of a multi-byte encoding);
// byte 0 maps to 0. False when the system knows no encoding of that name.
bool SingleByteCharacters(const char* name, int (&map)[256]);
