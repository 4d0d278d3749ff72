#include "ui/StyleCatalogue.h"

#include <wx/dir.h>
#include <wx/filename.h>

#include "config/FileConfigStore.h"
#include "config/InstallationLayout.h"
#include "platform/StringBytes.h"

std::vector<std::string> ListStyles(const std::string& kind, const std::string& extension,
                                    const std::string& exeDir) {
  const wxString folder = ToWx(StyleFolder(exeDir, kind));
  std::vector<std::string> styles;
  if (!wxDir::Exists(folder)) {
    return styles;
  }
  wxArrayString files;
  wxDir::GetAllFiles(folder, &files, "*." + ToWx(extension), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
  styles.reserve(files.size());
  for (const wxString& file : files) {
    styles.push_back(ToBytes(wxFileName(file).GetFullName()));
  }
  return styles;
}

std::string CurrentStyle(const FileConfigStore* config, const std::string& rstFile, const std::string& variable,
                         const std::string& fallback) {
  const std::string value = config->GetVar(rstFile, variable);
  return value.empty() ? fallback : value;
}
