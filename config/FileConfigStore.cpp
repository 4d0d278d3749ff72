#include "config/FileConfigStore.h"

#include <sstream>
#include <utility>
#include <vector>

#include <wx/mstream.h>

#include "config/SettingsDocument.h"
#include "config/XmlWriter.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/PlainFile.h"

namespace {

const char kErrorCaption[] = "error";

}  // namespace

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
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxXmlDocument document;
  // Whitespace nodes are kept so that a document path made of spaces reads back as written.
  if (!document.Load(stream, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES)) {
    unusableFileFound = true;
    return;
  }
  if (ReadSettingsDocument(document, fileVars) == SettingsReadResult::NotSettings) {
    unusableFileFound = true;
  }
}

bool FileConfigStore::Save() {
  std::vector<std::string> unstorable;
  const auto document = BuildSettingsDocument(fileVars, unstorable);
  std::ostringstream bytes;
  WriteXml(*document, bytes);

  bool everythingRecorded = true;
  for (const std::string& file : unstorable) {
    ShowMessageBox("The settings for \"" + file + "\" cannot be recorded in " + configPath +
                       ": the document path or a style name is not UTF-8 text that XML can hold.",
                   kErrorCaption);
    everythingRecorded = false;
  }

  if (unusableFileFound) {
    const std::string keptPath = configPath + ".bad";
    const FileResult kept = KeepCopy(configPath, keptPath);
    if (!kept.Ok()) {
      ShowMessageBox("The settings file " + configPath + " could not be read, and a copy of it could not be kept as " +
                         keptPath + " (" + kept.error + "), so the settings were not saved.",
                     kErrorCaption);
      return false;
    }
    ShowMessageBox("The settings file " + configPath + " could not be read; it was kept as " + keptPath +
                       " and replaced with the current settings.",
                   kErrorCaption);
  }

  const FileResult written = WriteFileAtomically(configPath, bytes.str());
  if (!written.Ok()) {
    ShowMessageBox("Could not save the settings to " + configPath + ": " + written.error, kErrorCaption);
    return false;
  }
  unusableFileFound = false;
  return everythingRecorded;
}
