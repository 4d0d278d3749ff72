/*
 * Builds the paths of the installation's files by joining fixed names to the executable's folder;
 * nothing here looks at the disk.
 */
#include "conversion/InstallationLayout.h"

#include "platform/Paths.h"
#include "platform/SharedModule.h"

std::string SettingsPath(const std::string& exeDir) { return JoinPath(exeDir, "config.xml"); }

std::string StyleFolder(const std::string& exeDir, const std::string& kind) {
  return JoinPath(JoinPath(exeDir, "styles"), kind);
}

std::string StylePath(const std::string& exeDir, const std::string& kind, const std::string& name) {
  return JoinPath(StyleFolder(exeDir, kind), name);
}

// A sibling of the style folders, so that "../fonts/NAME" in a style under styles/pdf leads here.
std::string PdfFontFolder(const std::string& exeDir) { return JoinPath(JoinPath(exeDir, "styles"), "fonts"); }

// Lies among the HTML style sheets; its ".txt" ending keeps it out of their list, which takes
// "*.css".
std::string HtmlTemplatePath(const std::string& exeDir) { return StylePath(exeDir, "html", "template.txt"); }

std::string SamplePath(const std::string& exeDir) { return JoinPath(JoinPath(exeDir, "samples"), "sample.rst"); }

std::string WindowModulePath(const std::string& exeDir) {
  return JoinPath(exeDir, std::string("quorel-window") + kSharedModuleSuffix);
}

std::string WebViewModuleFileName() { return std::string("quorel-webview") + kSharedModuleSuffix; }

// Shares the name with WebViewModuleFileName, so the path loaded and the name looked for agree.
std::string WebViewModulePath(const std::string& exeDir) { return JoinPath(exeDir, WebViewModuleFileName()); }

std::string WarmConverterScriptPath(const std::string& exeDir) { return JoinPath(exeDir, "quorel-warm.py"); }
