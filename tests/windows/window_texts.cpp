// Prints what a top-level window shows, as a screen reader reads it from
// outside: one line per visible child window, its class and text separated
// by tabs, then "tab=N" for a tab control's selected tab, "hscroll" and
// "vscroll" for the scroll bars shown, and "focus" on the one with the
// keyboard. Its argument is the window's caption; it ends with 1 when no
// such window is there.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM focus) {
  if (IsWindowVisible(child) == FALSE) {
    return TRUE;
  }
  std::wstring kind(256, L'\0');
  kind.resize(static_cast<std::size_t>(GetClassNameW(child, kind.data(), static_cast<int>(kind.size()))));
  std::string line = Utf8(kind) + "\t" + Utf8(TextOf(child));
  if (kind.find(L"SysTab") != std::wstring::npos) {  // the toolkit's tab control is one of its own name
    line += "\ttab=" + std::to_string(SendMessageW(child, TCM_GETCURSEL, 0, 0));
  }
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  if ((style & WS_HSCROLL) != 0) {
    line += "\thscroll";
  }
  if ((style & WS_VSCROLL) != 0) {
    line += "\tvscroll";
  }
  if (child == reinterpret_cast<HWND>(focus)) {
    line += "\tfocus";
  }
  std::printf("%s\n", line.c_str());
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    return 2;
  }
  HWND const top = FindWindowW(nullptr, argv[1]);
  if (top == nullptr) {
    return 1;
  }
  GUITHREADINFO input{};
  input.cbSize = sizeof input;
  HWND focus = nullptr;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &input) != FALSE) {
    focus = input.hwndFocus;
  }
  EnumChildWindows(top, PrintChild, reinterpret_cast<LPARAM>(focus));
  return 0;
}
