#include "config/SettingsWriter.h"

#include <cstdint>
#include <string_view>

#include "config/SettingsFileLimits.h"
#include "platform/Utf8Sequence.h"

namespace {

const char* Reference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    // A parser turns a raw CR into LF, and in attributes also TAB and LF
    // into spaces; character references keep them.
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    default: return "&#9;";
  }
}

// Appends `text` escaped; the runs between special characters go in whole.
void AppendEscaped(std::string& out, const std::string& text, bool inAttribute) {
  const char* const special = inAttribute ? "&<>\"\r\n\t" : "&<>\r";
  std::string::size_type start = 0;
  for (std::string::size_type pos = text.find_first_of(special); pos != std::string::npos;
       pos = text.find_first_of(special, start)) {
    out.append(text, start, pos - start);
    out += Reference(text[pos]);
    start = pos + 1;
  }
  out.append(text, start, std::string::npos);
}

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

// The size of the file when nothing needs escaping.
std::string::size_type SizeWithoutEscapes(const FileVariables& fileVars) {
  constexpr std::string::size_type kFixed = 80;  // declaration and root element
  constexpr std::string::size_type kPerEntry = 59;  // <file-config>, <filename>, indents
  constexpr std::string::size_type kPerVar = 28;  // <var name="" value=""/>, indent
  std::string::size_type size = kFixed;
  for (const auto& [file, vars] : fileVars) {
    size += kPerEntry + file.size();
    for (const auto& [name, value] : vars) {
      size += kPerVar + name.size() + value.size();
    }
  }
  return size;
}

}  // namespace

bool CanStoreInXml(const std::string& text) {
  if (!IsValidUtf8(text)) {
    return false;
  }
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      return false;
    }
  }
  // U+FFFE and U+FFFF are not XML characters either.
  return text.find("\xEF\xBF\xBE") == std::string::npos && text.find("\xEF\xBF\xBF") == std::string::npos;
}

std::string SettingsFileBytes(const FileVariables& fileVars, std::vector<UnstorableEntry>& unstorable) {
  static const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  std::string out = kDeclaration;
  // Room for everything but escapes: copying megabytes into a grown buffer
  // costs about as much as writing them.
  out.reserve(SizeWithoutEscapes(fileVars));
  out += "<quorel>\n";
  const std::string::size_type emptySize = out.size();
  for (const auto& [file, vars] : fileVars) {
    if (!EntryCanBeStored(file, vars)) {
      unstorable.push_back({file, UnstorableEntry::Reason::NotXmlText});
      continue;
    }
    const std::string::size_type entryStart = out.size();
    out += "  <file-config>\n    <filename>";
    AppendEscaped(out, file, false);
    out += "</filename>\n";
    for (const auto& [name, value] : vars) {
      out += "    <var name=\"";
      AppendEscaped(out, name, true);
      out += "\" value=\"";
      AppendEscaped(out, value, true);
      out += "\"/>\n";
    }
    out += "  </file-config>\n";
    // An escaped path or value longer than the reader takes would make the
    // whole file unreadable.
    if (!RunsAreShort(std::string_view(out).substr(entryStart))) {
      out.resize(entryStart);
      unstorable.push_back({file, UnstorableEntry::Reason::TooLong});
    }
  }
  if (out.size() == emptySize) {
    out.resize(sizeof kDeclaration - 1);
    out += "<quorel/>\n";
  } else {
    out += "</quorel>\n";
  }
  return out;
}
