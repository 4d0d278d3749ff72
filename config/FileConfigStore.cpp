#include "config/FileConfigStore.h"

#include <utility>
#include <vector>

#include "config/SettingsFileLimits.h"
#include "config/SettingsReader.h"
#include "config/SettingsWriter.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/PlainFile.h"
#include "platform/StringBytes.h"

namespace {

const char kErrorCaption[] = "error";

// A path as the user can read it in a box: bytes that are not UTF-8 text,
// and control characters, appear as \xNN.
std::string Printable(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  wxString shown;
  for (const wxUniChar ch : ToWx(path)) {
    const auto cp = static_cast<unsigned>(ch.GetValue());
    // ToWx carries each such byte b as U+DC80 + b.
    const bool rawByte = cp >= 0xDC80 && cp <= 0xDC80 + 0xFF;
    if (rawByte || cp < 0x20 || cp == 0x7F) {
      const unsigned byte = rawByte ? cp - 0xDC80 : cp;
      shown << "\\x" << kHex[byte >> 4] << kHex[byte & 0xF];
    } else {
      shown << ch;
    }
  }
  return ToBytes(shown);
}

}  // namespace

bool ReadSettingsBytes(const std::string& bytes, FileVariables& fileVars) {
  if (!WithinSettingsFileLimits(bytes)) {
    return false;
  }
  return ReadSettingsXml(bytes, fileVars) == SettingsReadResult::Read;
}

FileConfigStore::FileConfigStore(std::string configPath) : configPath(std::move(configPath)) { Load(); }

std::string FileConfigStore::GetVar(const std::string& file, const std::string& name) const {
  const auto entry = fileVars.find(file);
  if (entry == fileVars.end()) {
    return {};
  }
  const auto var = entry->second.find(name);
  return var == entry->second.end() ? std::string() : var->second;
}

void FileConfigStore::SetVar(const std::string& file, const std::string& name, const std::string& value) {
  if (file.empty()) {
    ShowMessageBox("bad rst file", kErrorCaption);
    return;
  }
  fileVars[file][name] = value;
}

void FileConfigStore::Load() {
  std::string bytes;
  switch (ReadPlainFile(configPath, bytes)) {
    case PlainFileState::Missing:
      return;
    case PlainFileState::Unreadable:
      unusableFileFound = true;
      return;
    case PlainFileState::Read:
      break;
  }
  if (!ReadSettingsBytes(bytes, fileVars)) {
    unusableFileFound = true;
  }
}

bool FileConfigStore::Save() {
  std::vector<std::string> unstorable;
  const std::string bytes = SettingsFileBytes(fileVars, unstorable);

  const std::string shownPath = Printable(configPath);
  bool everythingRecorded = true;
  for (const std::string& file : unstorable) {
    ShowMessageBox("The settings for \"" + Printable(file) + "\" cannot be recorded in " + shownPath +
                       ": the document path or a style name is not UTF-8 text that XML can hold.",
                   kErrorCaption);
    everythingRecorded = false;
  }

  // An unusable file is kept before anything replaces it, so nothing the
  // user had is silently destroyed.
  std::string keptNote;
  if (unusableFileFound) {
    const std::string keptPath = configPath + ".bad";
    const FileResult kept = KeepCopy(configPath, keptPath);
    if (!kept.Ok()) {
      ShowMessageBox("The settings file " + shownPath + " could not be read, and a copy of it could not be kept as " +
                         Printable(keptPath) + " (" + kept.error + "), so the settings were not saved.",
                     kErrorCaption);
      return false;
    }
    keptNote = "The settings file " + shownPath + " could not be read; it was kept as " + Printable(keptPath);
  }

  const FileResult written = WriteFileAtomically(configPath, bytes);
  if (!written.Ok()) {
    ShowMessageBox("Could not save the settings to " + shownPath + ": " + written.error +
                       (keptNote.empty() ? std::string() : "\n" + keptNote + "."),
                   kErrorCaption);
    return false;
  }
  if (!keptNote.empty()) {
    ShowMessageBox(keptNote + " and replaced with the current settings.", kErrorCaption);
  }
  unusableFileFound = false;
  return everythingRecorded;
}
