// The cross-built toolkit's base library and expat in a console program:
// its options parsed from the wide command line, a file read back through
// expat, the results on standard output as UTF-8.
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/stdpaths.h>
#include <wx/string.h>

#include <expat.h>

#include <cstdio>
#include <string>

namespace {

void Print(const wxString& text) {
  // The text goes out as UTF-8 bytes with an explicit length, so the output does not depend on the
  // C locale or the console's code page.
  const std::string utf8 = (text + "\n").utf8_string();
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* style = static_cast<std::string*>(data);
  if (std::string(name) != "var") {
    return;
  }
  // Expat passes names and values in turn, ended by a null pointer, so stepping by two looks at
  // names only. For the var in kSettings, i = 0 is "name" and i = 2 is "value", whose text is at
  // index 3.
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (std::string(attributes[i]) == "value") {
      *style = attributes[i + 1];
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wxInitializer initializer(argc, argv);
  if (!initializer.IsOk()) {
    return 2;
  }
  static const wxCmdLineEntryDesc kOptions[] = {
      {wxCMD_LINE_OPTION, nullptr, "name", "a name to print", wxCMD_LINE_VAL_STRING, 0},
      {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
  };
  wxCmdLineParser parser(kOptions, argc, argv);
  if (parser.Parse(false) != 0) {
    return 2;
  }
  wxString name;
  // Found leaves the string empty when --name is absent, and the line printed is then just
  // "name=".
  parser.Found("name", &name);
  Print("name=" + name);

  const char kSettings[] = "<quorel><file-config><var name=\"html.style\" value=\"html4css1.css\"/>"
                           "</file-config></quorel>";
  std::string style;
  XML_Parser xml = XML_ParserCreate("UTF-8");
  XML_SetUserData(xml, &style);
  XML_SetStartElementHandler(xml, OnStart);
  // The length leaves out the literal's terminating zero, which is not valid XML. The last
  // argument marks the final piece, so an element left open counts as a failure.
  const bool parsed = XML_Parse(xml, kSettings, static_cast<int>(sizeof kSettings - 1), 1) == XML_STATUS_OK;
  XML_ParserFree(xml);
  if (!parsed) {
    return 3;
  }
  Print("expat: style=" + wxString::FromUTF8(style));

  const wxFileName executable(wxStandardPaths::Get().GetExecutablePath());
  Print("executable=" + executable.GetFullName());
  return 0;
}
