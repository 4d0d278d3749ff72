#include "config/SettingsReader.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/CharacterSet.h"

namespace {

// Element depths, the root element being 1.
constexpr int kRootDepth = 1;
constexpr int kEntryDepth = 2;
constexpr int kFieldDepth = 3;

// Where the first text node of a <filename> is: the path is that node alone,
// a text run or a CDATA section, ended by any other node.
enum class PathText { NotYet, Reading, Done };

// Collects the entries as the parser goes. What was skipped is counted and
// told only once the whole file has parsed: a file that turns out malformed
// gives nothing, and says nothing about its entries.
class SettingsHandler {
 public:
  void StartElement(const char* name, const char** attributes) {
    ++depth;
    if (depth == kRootDepth) {
      rootName = name;
      rootIsOurs = rootName == "quorel";
      return;
    }
    if (!rootIsOurs || (depth > kEntryDepth && !inEntry)) {
      return;
    }
    if (depth == kEntryDepth) {
      inEntry = std::strcmp(name, "file-config") == 0;
      file.clear();
      vars.clear();
    } else if (depth == kFieldDepth) {
      if (std::strcmp(name, "filename") == 0) {
        // A later <filename> replaces an earlier one, even when it is empty.
        inFilename = true;
        file.clear();
        pathText = PathText::NotYet;
      } else if (std::strcmp(name, "var") == 0) {
        ReadVar(attributes);
      }
    } else if (depth == kFieldDepth + 1) {
      EndPathText();
    }
  }

  void EndElement() {
    if (depth == kFieldDepth) {
      inFilename = false;
    } else if (depth == kEntryDepth && inEntry) {
      inEntry = false;
      if (file.empty()) {
        ++entriesWithoutPath;
      } else {
        // A later entry for the same path replaces the earlier one whole.
        entries.insert_or_assign(std::move(file), std::move(vars));
      }
    }
    --depth;
  }

  void Text(const char* text, int length) {
    if (!InFilenameItself()) {
      return;
    }
    if (pathText == PathText::NotYet) {
      pathText = PathText::Reading;
    }
    // The parser may hand one text run over in several pieces.
    if (pathText == PathText::Reading) {
      file.append(text, static_cast<std::string::size_type>(length));
    }
  }

  void CdataStart() {
    if (InFilenameItself()) {
      pathText = pathText == PathText::NotYet ? PathText::Reading : PathText::Done;
    }
  }

  // The end of a CDATA section, a comment or a processing instruction: each
  // ends the text node being read.
  void EndPathText() {
    if (pathText == PathText::Reading) {
      pathText = PathText::Done;
    }
  }

  bool RootIsOurs() const { return rootIsOurs; }
  const std::string& RootName() const { return rootName; }
  FileVariables& Entries() { return entries; }
  int EntriesWithoutPath() const { return entriesWithoutPath; }
  int VarsWithoutName() const { return varsWithoutName; }

 private:
  bool InFilenameItself() const { return inFilename && depth == kFieldDepth; }

  void ReadVar(const char** attributes) {
    const char* name = nullptr;
    const char* value = "";
    for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
      if (std::strcmp(attribute[0], "name") == 0) {
        name = attribute[1];
      } else if (std::strcmp(attribute[0], "value") == 0) {
        value = attribute[1];
      }
    }
    if (name == nullptr || *name == '\0') {
      ++varsWithoutName;
      return;
    }
    vars.insert_or_assign(name, value);
  }

  int depth = 0;
  bool rootIsOurs = false;
  bool inEntry = false;
  bool inFilename = false;
  PathText pathText = PathText::NotYet;
  std::string file;
  VariableMap vars;
  std::string rootName;
  FileVariables entries;
  int entriesWithoutPath = 0;
  int varsWithoutName = 0;
};

SettingsHandler& HandlerOf(void* userData) { return *static_cast<SettingsHandler*>(userData); }

void XMLCALL OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
  HandlerOf(userData).StartElement(name, attributes);
}
void XMLCALL OnEndElement(void* userData, const XML_Char* /*name*/) { HandlerOf(userData).EndElement(); }
void XMLCALL OnText(void* userData, const XML_Char* text, int length) { HandlerOf(userData).Text(text, length); }
void XMLCALL OnCdataStart(void* userData) { HandlerOf(userData).CdataStart(); }
void XMLCALL OnCdataEnd(void* userData) { HandlerOf(userData).EndPathText(); }
void XMLCALL OnComment(void* userData, const XML_Char* /*text*/) { HandlerOf(userData).EndPathText(); }
void XMLCALL OnProcessingInstruction(void* userData, const XML_Char* /*target*/, const XML_Char* /*data*/) {
  HandlerOf(userData).EndPathText();
}
// Takes what no other handler does (the declaration, the document type);
// having one also leaves references to entities a document declares
// unexpanded, so a file cannot make its text grow by expansion.
void XMLCALL OnOther(void* /*userData*/, const XML_Char* /*text*/, int /*length*/) {}

// Encodings the parser does not know itself (windows-1252 and the like),
// which a hand-edited file may declare: one character per byte, as the
// system's converter reads each byte alone. A byte that is no character alone (any
// byte of a multi-byte encoding) is refused, and so such encodings are too.
int XMLCALL OnUnknownEncoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
  if (!SingleByteCharacters(name, info->map)) {
    return XML_STATUS_ERROR;
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

SettingsReadReport ReadSettingsXml(const std::string& bytes, FileVariables& fileVars) {
  SettingsReadReport report;
  const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) {
    report.outcome = SettingsReadReport::Outcome::Malformed;
    report.detail = "out of memory";
    return report;
  }
  SettingsHandler handler;
  XML_SetUserData(parser.get(), &handler);
  XML_SetElementHandler(parser.get(), OnStartElement, OnEndElement);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetCdataSectionHandler(parser.get(), OnCdataStart, OnCdataEnd);
  XML_SetCommentHandler(parser.get(), OnComment);
  XML_SetProcessingInstructionHandler(parser.get(), OnProcessingInstruction);
  XML_SetDefaultHandler(parser.get(), OnOther);
  XML_SetUnknownEncodingHandler(parser.get(), OnUnknownEncoding, nullptr);

  // In pieces: the parser copies what it is given into a buffer of its own,
  // and a small one that is reused costs less than a copy of the whole file.
  // A token cut at the end of a piece is scanned again with the next one, so
  // pieces stay far longer than any token a settings file has.
  constexpr std::string::size_type kPiece = 1 << 20;
  std::string::size_type offset = 0;
  bool final = false;
  while (!final) {
    const std::string::size_type length = std::min(kPiece, bytes.size() - offset);
    final = offset + length == bytes.size();
    if (XML_Parse(parser.get(), bytes.data() + offset, static_cast<int>(length), final ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_ERROR) {
      report.outcome = SettingsReadReport::Outcome::Malformed;
      report.detail = XML_ErrorString(XML_GetErrorCode(parser.get()));
      report.line = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
      return report;
    }
    offset += length;
  }
  if (!handler.RootIsOurs()) {
    report.outcome = SettingsReadReport::Outcome::NotSettings;
    report.detail = handler.RootName();
    return report;
  }
  report.entriesWithoutPath = handler.EntriesWithoutPath();
  report.varsWithoutName = handler.VarsWithoutName();
  if (fileVars.empty()) {
    fileVars.swap(handler.Entries());
  } else {
    for (auto& [file, vars] : handler.Entries()) {
      fileVars.insert_or_assign(file, std::move(vars));
    }
  }
  return report;
}
