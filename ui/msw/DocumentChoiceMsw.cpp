#include <windows.h>
#include <commdlg.h>

#include <string>

#include "messages/Said.h"
#include "platform/StringBytes.h"
#include "ui/DocumentChoice.h"

// The common dialog itself: the toolkit here is built without its own.
std::string AskForDocument() {
  std::wstring path(32768, L'\0');
  // Pairs of a name and its patterns, each ended by a NUL, the list by another.
  std::wstring filter = ToWx(Said("reStructuredText (*.rst, *.rest, *.txt)")).ToStdWstring();
  filter += L'\0';
  filter += L"*.rst;*.rest;*.txt";
  filter += L'\0';
  filter += ToWx(Said("All files")).ToStdWstring();
  filter += L'\0';
  filter += L"*.*";
  filter += L'\0';
  const std::wstring title = ToWx(Said("Choose a document for Quorel")).ToStdWstring();
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) {
    return std::string();
  }
  path.resize(path.find(L'\0'));
  return ToBytes(wxString(path));
}
