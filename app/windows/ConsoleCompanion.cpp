// quorel.com, beside quorel.exe: the program a terminal runs when "quorel"
// is typed (cmd.exe and PATHEXT try .COM before .EXE). quorel.exe is a GUI
// program, so that Explorer opens no console for it, and terminals do not
// wait for those; this console program starts it with the same command line
// and standard streams, waits, and ends with its status, so that cmd.exe,
// batch files and PowerShell see the messages before the next prompt and
// can tell a failure.
#include <windows.h>

#include <string>

namespace {

// The command line after the program's name, which ends at the next quote
// when it starts with one, else at the first space or tab.
const wchar_t* ArgumentsOf(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') {
      ++line;
    }
    if (*line == L'"') {
      ++line;
    }
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') {
      ++line;
    }
  }
  return line;
}

std::wstring GuiProgramBesideThis() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) {
    return std::wstring();
  }
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"quorel.exe";
}

void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::char_traits<char>::length(text)), &written,
            nullptr);
}

}  // namespace

int main() {
  const std::wstring program = GuiProgramBesideThis();
  std::wstring line = L"\"" + program + L"\"" + ArgumentsOf(GetCommandLineW());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // Ctrl+C reaches quorel.exe through the console both share; this one
  // stays to report how it ended.
  SetConsoleCtrlHandler(nullptr, TRUE);
  PROCESS_INFORMATION started{};
  if (program.empty() || !CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                         &startup, &started)) {
    Say("quorel: quorel.exe, which quorel.com starts, could not be started from the folder of quorel.com\n");
    return 255;
  }
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}
