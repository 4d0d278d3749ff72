/*
 * Gets a style past the converters' comma-separated lists by giving them a comma-free link or
 * copy, and redirects only the style's path to it.
 */
#include "conversion/StyleCopy.h"

#include <algorithm>
#include <cerrno>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

bool ConvertersWouldSplit(const std::string& path) { return path.find(',') != std::string::npos; }

bool NeedsStyleCopy(const ResolvedStyle& style) { return !style.file.empty() && ConvertersWouldSplit(style.path); }

std::string StyleCopyName(const ResolvedStyle& style) {
  std::string name = FileNameOf(style.file);
  std::replace(name.begin(), name.end(), ',', '_');
  return name;
}

int UseStyleCopy(ResolvedStyle& style, const std::string& copy) {
  // Checked before anything is made, since the converter would split this path as well.
  if (ConvertersWouldSplit(copy)) {
    return EINVAL;
  }
  std::string made;
  const FileResult copied = KeepCopy(style.file, copy, made);
  if (!copied.Ok()) {
    return copied.error;
  }
  // The path KeepCopy reported is used, and only after it succeeded.
  style.path = made;
  return 0;
}
