// Stands in for rst2pdf and rst2html (copied under those names), or for any
// program that is only to be seen started (under another name; it then
// writes nothing but its record): appends its name and the arguments its C
// runtime split from the command line, as one JSON array a line, to the file
// QUOREL_STAND_IN_RECORD names; writes the output file the arguments name;
// writes QUOREL_STAND_IN_STDERR to standard error and ends with the status
// QUOREL_STAND_IN_STATUS (0 when unset).
// With QUOREL_STAND_IN_SLEEP_MS, it first records, then waits that long
// before writing anything else; with QUOREL_STAND_IN_WAIT_WHILE, it then
// waits as long as the file that names exists. With QUOREL_STAND_IN_HOLD_ON,
// it ignores a console's Ctrl+C, as a converter busy in a library may, so
// that only its caller can end it. With QUOREL_STAND_IN_STYLES, a folder,
// it copies the style file it was given (after -s or --stylesheet) there,
// under its own name, as it was while it ran. With QUOREL_STAND_IN_COPY, the
// output is a copy of the file that names (a real PDF, made beforehand),
// read anew at each run. With QUOREL_STAND_IN_ENVIRONMENT, a file, it
// appends its PYTHONPATH there as one JSON string a line, and copies the
// sitecustomize.py of PYTHONPATH's first folder, as it was while it ran, to
// that file's name followed by ".sitecustomize.py". With
// QUOREL_STAND_IN_GROW_MIB, it makes its output that many MiB long (at once
// and sparse on the host: only its end is set), then waits a minute to be
// ended, and ends with status 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
  const wchar_t* const value = _wgetenv(name);
  return value != nullptr ? value : L"";
}

// Every unit beyond ASCII as \uXXXX: nothing is lost on the way to the test.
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (!Variable(L"QUOREL_STAND_IN_HOLD_ON").empty()) {
    SetConsoleCtrlHandler(nullptr, TRUE);
  }
  const std::wstring self = argv[0];
  const std::wstring name = self.substr(self.find_last_of(L"\\/") + 1);
  const std::wstring environment = Variable(L"QUOREL_STAND_IN_ENVIRONMENT");
  if (!environment.empty()) {
    const std::wstring pythonPath = Variable(L"PYTHONPATH");
    const std::string line = Json(pythonPath) + "\n";
    if (FILE* const file = _wfopen(environment.c_str(), L"ab")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
    const std::wstring first = pythonPath.substr(0, pythonPath.find(L';'));
    CopyFileW((first + L"\\sitecustomize.py").c_str(), (environment + L".sitecustomize.py").c_str(), FALSE);
  }
  const std::wstring record = Variable(L"QUOREL_STAND_IN_RECORD");
  if (!record.empty()) {
    std::string line = "[" + Json(name);
    for (int i = 1; i < argc; ++i) {
      line += ", " + Json(argv[i]);
    }
    line += "]\n";
    if (FILE* const file = _wfopen(record.c_str(), L"ab")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }
  const std::wstring styles = Variable(L"QUOREL_STAND_IN_STYLES");
  for (int i = 1; !styles.empty() && i + 1 < argc; ++i) {
    if (std::wcscmp(argv[i], L"-s") == 0 || std::wcscmp(argv[i], L"--stylesheet") == 0) {
      CopyFileW(argv[i + 1], (styles + L"\\" + name).c_str(), FALSE);
    }
  }
  Sleep(static_cast<DWORD>(std::wcstoul(Variable(L"QUOREL_STAND_IN_SLEEP_MS").c_str(), nullptr, 10)));
  const std::wstring waitWhile = Variable(L"QUOREL_STAND_IN_WAIT_WHILE");
  while (!waitWhile.empty() && GetFileAttributesW(waitWhile.c_str()) != INVALID_FILE_ATTRIBUTES) {
    Sleep(100);
  }
  // rst2pdf names its output after -o; rst2html, and the plain stand-in,
  // last. Any other (a browser, an editor, the program a file type opens
  // with) only records what it was asked to open: it must not write over it.
  const wchar_t* output = nullptr;
  const bool converter =
      name.rfind(L"rst2", 0) == 0 || name.rfind(L"stand-in", 0) == 0 || name.rfind(L"stand_in", 0) == 0;
  if (name.find(L"pdf") != std::wstring::npos) {
    for (int i = 1; i + 1 < argc; ++i) {
      if (std::wcscmp(argv[i], L"-o") == 0) {
        output = argv[i + 1];
      }
    }
  } else if (converter && argc > 1) {
    output = argv[argc - 1];
  }
  const long long grow = std::wcstoll(Variable(L"QUOREL_STAND_IN_GROW_MIB").c_str(), nullptr, 10);
  if (output != nullptr && grow > 0) {
    HANDLE const file = CreateFileW(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    size.QuadPart = grow << 20;
    if (file != INVALID_HANDLE_VALUE) {
      SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
      SetEndOfFile(file);
      Sleep(60000);
      CloseHandle(file);
    }
    return 0;
  }
  const int status = std::wcstol(Variable(L"QUOREL_STAND_IN_STATUS").c_str(), nullptr, 10);
  const std::wstring copy = Variable(L"QUOREL_STAND_IN_COPY");
  if (output != nullptr && status == 0 && !copy.empty()) {
    CopyFileW(copy.c_str(), output, FALSE);
  } else if (output != nullptr && status == 0) {
    if (FILE* const file = _wfopen(output, L"wb")) {
      std::fputs("converted by a stand-in\n", file);
      std::fclose(file);
    }
  }
  const std::wstring message = Variable(L"QUOREL_STAND_IN_STDERR");
  if (!message.empty()) {
    std::fwprintf(stderr, L"%ls\n", message.c_str());
  }
  return status;
}
