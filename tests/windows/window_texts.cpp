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

// Asked with WM_GETTEXT, which Windows carries across processes: GetWindowText
// gives another process's text box empty. A line break in it is written "\n".
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) == 0 || length == 0) {
    return {};
  }
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      5000, &got);
  text.resize(static_cast<std::size_t>(got));
  std::wstring line;
  for (const wchar_t unit : text) {
    if (unit == L'\n') {
      line += L"\\n";
    } else if (unit != L'\r') {
      line += unit;
    }
  }
  return line;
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
