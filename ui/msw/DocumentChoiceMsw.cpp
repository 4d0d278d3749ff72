#include <windows.h>
#include <commdlg.h>

#include <string>

#include "platform/StringBytes.h"
#include "ui/DocumentChoice.h"

// The common dialog itself: the toolkit here is built without its own.
std::string AskForDocument() {
  std::wstring path(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = L"reStructuredText (*.rst, *.rest, *.txt)\0*.rst;*.rest;*.txt\0All files\0*.*\0";
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = L"Choose a document for Quorel";
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) {
    return std::string();
  }
  path.resize(path.find(L'\0'));
  return ToBytes(wxString(path));
}
