#pragma once

#include <string>

// Where everything lives in an installation folder (`exeDir`, the
// executable's folder): the one place that spells these names.

std::string SettingsPath(const std::string& exeDir);

// Folder of one kind of style sheet ("pdf" or "html"), no trailing separator.
std::string StyleFolder(const std::string& exeDir, const std::string& kind);
std::string StylePath(const std::string& exeDir, const std::string& kind, const std::string& name);

// The PDF styles' fonts.
std::string PdfFontFolder(const std::string& exeDir);

// Whether rst2pdf is told PdfFontFolder as its font path. Where the
// installation is made in place (Linux), the styles name the fonts by
// absolute path; a package unpacked anywhere (Windows) cannot, so its styles
// keep "../fonts/NAME" and bare names, both found through that folder.
extern const bool kConverterGetsFontFolder;

// The page template rst2html is given.
std::string HtmlTemplatePath(const std::string& exeDir);

// The shipped document previewed in place of a missing or empty one.
std::string SamplePath(const std::string& exeDir);

// The loadable modules: the options window (with the desktop's boxes and
// notifications) and the HTML preview's web view.
std::string WindowModulePath(const std::string& exeDir);
std::string WebViewModulePath(const std::string& exeDir);
// The web view module's file name alone, as the loader lists it.
std::string WebViewModuleFileName();

// The script that keeps a Python converter loaded for the previews.
std::string WarmConverterScriptPath(const std::string& exeDir);
