/*
 * Builds a table from each byte of a named encoding to its UTF-16 unit, by having Windows decode
 * the bytes one at a time. Names come from a fixed list, so others are refused even if Windows
 * knows the code page.
 */
#include "platform/CharacterSet.h"

#include <windows.h>

#include <cstring>

// Encodings by the names XML files give them, as Windows' code pages.
namespace {

struct NamedCodePage {
  const char* name;
  UINT codePage;
};

constexpr NamedCodePage kCodePages[] = {
    {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
    {"windows-1258", 1258}, {"cp1250", 1250},       {"cp1251", 1251},       {"cp1252", 1252},
    {"iso-8859-2", 28592},  {"iso-8859-3", 28593},  {"iso-8859-4", 28594},  {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},  {"iso-8859-7", 28597},  {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
    {"iso-8859-13", 28603}, {"iso-8859-15", 28605}, {"koi8-r", 20866},      {"koi8-u", 21866},
    {"ibm850", 850},        {"cp850", 850},         {"ibm437", 437},        {"cp437", 437},
    {"macintosh", 10000},   {"shift_jis", 932},     {"gbk", 936},           {"big5", 950},
    {"euc-kr", 949},        {"euc-jp", 20932},
};

}  // namespace

bool SingleByteCharacters(const char* name, int (&map)[256]) {
  UINT codePage = 0;
  for (const NamedCodePage& known : kCodePages) {
    if (_stricmp(known.name, name) == 0) {
      codePage = known.codePage;
    }
  }
  // 0 means the name is not in the list; passed on, it would select the system's ANSI code page.
  // `map` is left untouched here.
  if (codePage == 0 || !IsValidCodePage(codePage)) {
    return false;
  }
  map[0] = 0;
  for (int byte = 1; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[4] = {};
    // With this flag an invalid byte fails instead of giving a substitute, so -1 marks a byte that
    // is no character alone, such as 0x81, a lead byte in 932.
    const int got = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, out, 4);
    map[byte] = got == 1 ? static_cast<int>(out[0]) : -1;
  }
  return true;
}
