// Prints, as one JSON string a line, the text of every window within the
// visible top-level windows whose caption is the argument: what a person
// reads in them (labels, read-only text boxes). Another process's controls
// are asked with WM_GETTEXT, which Windows carries across processes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (const wchar_t unit : text) {
    if (unit < 0x20 || unit >= 0x7f || unit == L'"' || unit == L'\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
      out += escaped;
    } else {
      out += static_cast<char>(unit);
    }
  }
  return out + "\"";
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) || length == 0) {
    return {};
  }
  std::vector<wchar_t> text(length + 1);
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      5000, &got);
  return std::wstring(text.data(), got);
}

BOOL CALLBACK PrintChild(HWND window, LPARAM) {
  if (IsWindowVisible(window)) {
    const std::wstring text = TextOf(window);
    if (!text.empty()) {
      std::printf("%s\n", Json(text).c_str());
    }
  }
  return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM caption) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (IsWindowVisible(window) && std::wstring(title) == reinterpret_cast<const wchar_t*>(caption)) {
    EnumChildWindows(window, PrintChild, 0);
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    return 2;
  }
  EnumWindows(PrintTopLevel, reinterpret_cast<LPARAM>(argv[1]));
  return 0;
}
