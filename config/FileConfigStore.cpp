#include "config/FileConfigStore.h"

#include <cstring>
#include <utility>
#include <vector>

#include "config/SettingsReader.h"
#include "config/SettingsWriter.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/PlainFile.h"
#include "platform/StringBytes.h"

namespace {

const char kErrorCaption[] = "error";

// A settings file nests three levels deep, holds no text or tag longer than
// a few KiB (a path is at most 4 KiB, five times that escaped) and declares
// no entities. A file far beyond that is not one Save wrote; refusing it up
// front keeps a hostile file from costing stack or minutes in any XML reader
// (tree builders recurse, readers fed in pieces rescan long tokens, entity
// expansion multiplies), and Save keeps it as config.xml.bad like any
// unusable file.
constexpr int kMaxNesting = 256;
constexpr std::string::size_type kMaxMarkupRun = 65536;  // 64 KiB

// Whether every stretch between two '<' (a tag with the text after it, or a
// comment) stays within kMaxMarkupRun.
bool RunsAreShort(const std::string& bytes) {
  std::string::size_type previous = 0;
  for (std::string::size_type pos = bytes.find('<'); pos != std::string::npos; pos = bytes.find('<', pos + 1)) {
    if (pos - previous > kMaxMarkupRun) {
      return false;
    }
    previous = pos;
  }
  return bytes.size() - previous <= kMaxMarkupRun;
}

// Index just past `terminator` from `from`, or npos.
std::string::size_type SkipPast(const std::string& bytes, std::string::size_type from, const char* terminator) {
  const std::string::size_type found = bytes.find(terminator, from);
  return found == std::string::npos ? found : found + std::strlen(terminator);
}

// Whether these bytes stay within the bounds above: no run of text or
// markup is overlong, element nesting stays within kMaxNesting and no
// entities are declared. Markup can hold '<' only in comments, CDATA,
// processing instructions and declarations, which are skipped; a malformed
// tail is left to the parser, which stops no deeper than this scan got.
bool SafeToParse(const std::string& bytes) {
  if (!RunsAreShort(bytes)) {
    return false;
  }
  int depth = 0;
  std::string::size_type pos = bytes.find('<');
  while (pos != std::string::npos) {
    if (bytes.compare(pos, 4, "<!--") == 0) {
      pos = SkipPast(bytes, pos + 4, "-->");
    } else if (bytes.compare(pos, 9, "<![CDATA[") == 0) {
      pos = SkipPast(bytes, pos + 9, "]]>");
    } else if (bytes.compare(pos, 2, "<?") == 0) {
      pos = SkipPast(bytes, pos + 2, "?>");
    } else if (bytes.compare(pos, 8, "<!ENTITY") == 0) {
      return false;
    } else if (bytes.compare(pos, 2, "<!") == 0) {
      pos += 2;
    } else if (bytes.compare(pos, 2, "</") == 0) {
      depth = depth > 0 ? depth - 1 : 0;
      pos += 2;
    } else {
      // A start tag: attribute values may hold '>', so quotes are skipped.
      std::string::size_type end = pos + 1;
      while (end < bytes.size() && bytes[end] != '>') {
        if (bytes[end] == '"' || bytes[end] == '\'') {
          end = bytes.find(bytes[end], end + 1);
          if (end == std::string::npos) {
            return true;
          }
        }
        ++end;
      }
      if (end >= bytes.size()) {
        return true;
      }
      if (bytes[end - 1] != '/' && ++depth > kMaxNesting) {
        return false;
      }
      pos = end + 1;
    }
    if (pos != std::string::npos) {
      pos = bytes.find('<', pos);
    }
  }
  return true;
}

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
  if (!SafeToParse(bytes)) {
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
