/*
 * Converts between the map of per-document variables and a wxWidgets XML tree. Reading checks the
 * root, then hands each entry element to a helper that gathers one path and its variables before
 * touching the caller's map. Building goes the other way, testing each entry before it makes any
 * nodes. Both directions share the element and attribute names below, so changing one changes what
 * is read and written together.
 */
#include "config/SettingsDocument.h"

#include <cstdint>

#include "platform/MessageBox.h"
#include "platform/StringBytes.h"

namespace {

const wxString kRoot = "quorel";
const wxString kFileConfig = "file-config";
const wxString kFilename = "filename";
const wxString kVar = "var";
const wxString kName = "name";
const wxString kValue = "value";

// Variables are gathered locally and stored last, because the path may come after them in the
// element.
void ReadFileConfig(const wxXmlNode& fileConfig, FileVariables& fileVars) {
  std::string file;
  VariableMap vars;
  for (const wxXmlNode* child = fileConfig.GetChildren(); child != nullptr; child = child->GetNext()) {
    if (child->GetType() != wxXML_ELEMENT_NODE) {
      continue;
    }
    if (child->GetName() == kFilename) {
      // The last path element wins, even an empty one, which then drops the entry.
      file = ToBytes(child->GetNodeContent());
    } else if (child->GetName() == kVar) {
      const std::string name = ToBytes(child->GetAttribute(kName, wxString()));
      if (name.empty()) {
        ShowMessageBox("empty var name", "error");
        continue;
      }
      vars[name] = ToBytes(child->GetAttribute(kValue, wxString()));
    }
  }
  if (file.empty()) {
    ShowMessageBox("no file name, not saving vars", "error");
    return;
  }
  // Replaces the whole entry rather than merging: a=1 followed by a second entry for the same path
  // with b=2 leaves only b=2.
  fileVars[file] = std::move(vars);
}

// All or nothing: one unusable name or value keeps the whole entry out.
bool EntryCanBeStored(const std::string& file, const VariableMap& vars) {
  if (!CanStoreInXml(file)) {
    return false;
  }
  for (const auto& [name, value] : vars) {
    if (!CanStoreInXml(name) || !CanStoreInXml(value)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CanStoreInXml(const std::string& text) {
  if (!IsValidUtf8(text)) {
    return false;
  }
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character without this cast.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      return false;
    }
  }
  // U+FFFE and U+FFFF are not XML characters either.
  return text.find("\xEF\xBF\xBE") == std::string::npos && text.find("\xEF\xBF\xBF") == std::string::npos;
}

// A wrong or absent root returns before the map is changed; otherwise entries already in it stay
// unless the document names the same path.
SettingsReadResult ReadSettingsDocument(const wxXmlDocument& document, FileVariables& fileVars) {
  const wxXmlNode* root = document.GetRoot();
  if (root == nullptr || root->GetName() != kRoot) {
    return SettingsReadResult::NotSettings;
  }
  for (const wxXmlNode* child = root->GetChildren(); child != nullptr; child = child->GetNext()) {
    if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == kFileConfig) {
      ReadFileConfig(*child, fileVars);
    }
  }
  return SettingsReadResult::Read;
}

std::unique_ptr<wxXmlDocument> BuildSettingsDocument(const FileVariables& fileVars,
                                                     std::vector<std::string>& unstorable) {
  auto document = std::make_unique<wxXmlDocument>();
  // Nodes are owned by their parents once linked, and the root by the document.
  auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, kRoot);
  document->SetRoot(root);
  wxXmlNode* lastEntry = nullptr;
  for (const auto& [file, vars] : fileVars) {
    if (!EntryCanBeStored(file, vars)) {
      unstorable.push_back(file);
      continue;
    }
    auto* fileConfig = new wxXmlNode(wxXML_ELEMENT_NODE, kFileConfig);
    auto* filename = new wxXmlNode(fileConfig, wxXML_ELEMENT_NODE, kFilename);
    filename->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), ToWx(file)));
    wxXmlNode* lastChild = filename;
    for (const auto& [name, value] : vars) {
      auto* var = new wxXmlNode(wxXML_ELEMENT_NODE, kVar);
      var->AddAttribute(kName, ToWx(name));
      var->AddAttribute(kValue, ToWx(value));
      fileConfig->InsertChildAfter(var, lastChild);
      lastChild = var;
    }
    // Appending at a known tail keeps building linear in the number of entries.
    if (lastEntry == nullptr) {
      // Inserting after a sibling needs one to exist, so the first stored entry is added through
      // the root.
      root->AddChild(fileConfig);
    } else {
      root->InsertChildAfter(fileConfig, lastEntry);
    }
    lastEntry = fileConfig;
  }
  return document;
}
