#pragma once

#include <string>
#include <vector>

#include "conversion/ConversionProblem.h"
#include "conversion/OutputFormats.h"
#include "platform/ExecutablePath.h"

// Bare names of the style sheets under exeDir/styles/<kind> whose names end
// in ".<extension>": sub-folders (hidden ones too) are walked before a
// folder's own files. Folders reached again through symlinks are skipped.
// Names are the file system's bytes. A missing or unreadable folder gives
// an empty list.
std::vector<std::string> ListStyles(const std::string& kind, const std::string& extension,
                                    const std::string& exeDir = ExecutableFolder());

// The file a style's bare `name` stands for: the first file of that name in
// the order ListStyles lists them, so that what the window shows is what
// is used; a name the list cannot hold (another extension) only directly in
// the folder. "" when there is none.
std::string FindStyleFile(const std::string& kind, const std::string& extension, const std::string& name,
                          const std::string& exeDir);

// Whether a recorded style names a file directly in its style folder (no
// folder part, not "." or ".."), as the options window records them. Any
// other value could make a converter read a file from anywhere.
bool IsBareFileName(const std::string& name);

// A recorded style as a conversion uses it, looked up once.
struct ResolvedStyle {
  std::string recorded;  // as recorded; "" for none
  std::string name;      // `recorded`, or the format's conversion default
  std::string file;      // the file `name` stands for (FindStyleFile), "" when found nowhere
  // What the converter is given: `file`, or for a name found nowhere the
  // style folder's file of that name, for the converter to say it is missing.
  std::string path;
  std::string folder;  // the format's style folder, which a missing style is named in

  // A style was recorded and is found nowhere.
  bool Missing() const { return !recorded.empty() && file.empty(); }
};
ResolvedStyle ResolveStyle(const OutputFormat& format, const std::string& recorded, const std::string& exeDir);

// The notice that `style` is Missing(): the converter runs all the same.
ConversionProblem StyleMissingNotice(const OutputFormat& format, const std::string& rstFile,
                                     const ResolvedStyle& style);
