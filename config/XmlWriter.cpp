/*
 * Turns a wxXmlDocument into indented UTF-8 text. WriteXml writes the declaration and starts
 * WriteElement at the root with depth 0; WriteElement then calls itself for child elements, one
 * level deeper each time. Attribute values and text pass through WriteEscaped, while names are
 * written as they are. A document without a root gets the declaration alone.
 */
#include "config/XmlWriter.h"

#include <string>

#include "platform/StringBytes.h"

namespace {

// Bytes can be tested singly because every byte of a multi-byte UTF-8 character is 0x80 or higher
// and so matches no case here.
void WriteEscaped(std::ostream& out, const wxString& text, bool inAttribute) {
  for (const char c : ToBytes(text)) {
    switch (c) {
      case '&': out << "&amp;"; break;
      case '<': out << "&lt;"; break;
      case '>': out << "&gt;"; break;
      // A parser turns a raw CR into LF, and in attributes also TAB and LF
      // into spaces; character references keep them.
      case '\r': out << "&#13;"; break;
      case '"':
        out << (inAttribute ? "&quot;" : "\"");
        break;
      case '\n':
        out << (inAttribute ? "&#10;" : "\n");
        break;
      case '\t':
        out << (inAttribute ? "&#9;" : "\t");
        break;
      default: out << c; break;
    }
  }
}

// CDATA counts as text: it is written back escaped, which reads the same.
bool HoldsOnlyText(const wxXmlNode& element) {
  for (const wxXmlNode* child = element.GetChildren(); child != nullptr; child = child->GetNext()) {
    if (child->GetType() != wxXML_TEXT_NODE && child->GetType() != wxXML_CDATA_SECTION_NODE) {
      return false;
    }
  }
  return true;
}

void WriteElement(std::ostream& out, const wxXmlNode& element, int depth) {
  const std::string indent(static_cast<std::string::size_type>(depth) * 2, ' ');
  out << indent << '<' << ToBytes(element.GetName());
  for (const wxXmlAttribute* attribute = element.GetAttributes(); attribute != nullptr;
       attribute = attribute->GetNext()) {
    out << ' ' << ToBytes(attribute->GetName()) << "=\"";
    WriteEscaped(out, attribute->GetValue(), true);
    out << '"';
  }
  if (element.GetChildren() == nullptr) {
    out << "/>\n";
    return;
  }
  out << '>';
  // No whitespace may be added around text, as it would become part of the value on reading.
  if (HoldsOnlyText(element)) {
    for (const wxXmlNode* child = element.GetChildren(); child != nullptr; child = child->GetNext()) {
      WriteEscaped(out, child->GetContent(), false);
    }
  } else {
    out << '\n';
    for (const wxXmlNode* child = element.GetChildren(); child != nullptr; child = child->GetNext()) {
      // Text between child elements is skipped; whitespace there would add to the indentation made
      // here.
      if (child->GetType() == wxXML_ELEMENT_NODE) {
        WriteElement(out, *child, depth + 1);
      }
    }
    out << indent;
  }
  out << "</" << ToBytes(element.GetName()) << ">\n";
}

}  // namespace

void WriteXml(const wxXmlDocument& document, std::ostream& out) {
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  if (const wxXmlNode* root = document.GetRoot()) {
    WriteElement(out, *root, 0);
  }
}
