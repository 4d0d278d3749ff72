#pragma once

#include <string>

#include "conversion/StyleCatalogue.h"

// Both converters read their style value as a comma-separated list, and
// neither has a way to keep a comma inside a name (rst2pdf's -s, rst2html's
// --stylesheet): a style whose path holds one, as every style of an
// installation under "C:\Tools\Smith, Jones\Quorel" does, would be split
// and silently lost. Such a style is given as a link to its file, or a copy,
// in a private folder whose path holds no comma.
bool ConvertersWouldSplit(const std::string& path);

// Whether `style` is found and its path would be split.
bool NeedsStyleCopy(const ResolvedStyle& style);

// The name of `style`'s copy: its file's name, commas made underscores.
std::string StyleCopyName(const ResolvedStyle& style);

// Links or copies `style`'s file to `copy`, a path without a comma, and gives
// the converter that from then on (`style.path`). 0, or the error number of
// a copy that could not be made, the style's path then unchanged.
int UseStyleCopy(ResolvedStyle& style, const std::string& copy);
