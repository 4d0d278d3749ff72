#include "config/SettingsFileLimits.h"

#include <cstring>

// A settings file nests three levels deep and declares no entities. Refusing
// a file far beyond that up front keeps a hostile file from costing stack or
// minutes in any XML reader (tree builders recurse, readers fed in pieces
// rescan long tokens, entity expansion multiplies); Save keeps it as
// config.xml.bad like any unusable file.

bool RunsAreShort(std::string_view bytes) {
  std::string::size_type previous = 0;
  for (std::string::size_type pos = bytes.find('<'); pos != std::string::npos; pos = bytes.find('<', pos + 1)) {
    if (pos - previous > kMaxMarkupRun) {
      return false;
    }
    previous = pos;
  }
  return bytes.size() - previous <= kMaxMarkupRun;
}

namespace {

// Index just past `terminator` from `from`, or npos.
std::string::size_type SkipPast(const std::string& bytes, std::string::size_type from, const char* terminator) {
  const std::string::size_type found = bytes.find(terminator, from);
  return found == std::string::npos ? found : found + std::strlen(terminator);
}

// Whether these bytes stay within the bounds above: no run of text or
// markup is overlong, element nesting stays within kMaxNesting and no
// entities are declared. Markup can hold '<' only in comments, CDATA,
// processing instructions and declarations, which are skipped; a malformed
// tail is left to the parser, which stops no deeper than this scan got.
}  // namespace

bool WithinSettingsFileLimits(const std::string& bytes) {
  if (!RunsAreShort(bytes)) {
    return false;
  }
  int depth = 0;
  std::string::size_type pos = bytes.find('<');
  while (pos != std::string::npos) {
    if (bytes.compare(pos, 4, "<!--") == 0) {
      pos = SkipPast(bytes, pos + 4, "-->");
    } else if (bytes.compare(pos, 9, "<![CDATA[") == 0) {
      pos = SkipPast(bytes, pos + 9, "]]>");
    } else if (bytes.compare(pos, 2, "<?") == 0) {
      pos = SkipPast(bytes, pos + 2, "?>");
    } else if (bytes.compare(pos, 8, "<!ENTITY") == 0) {
      return false;
    } else if (bytes.compare(pos, 2, "<!") == 0) {
      pos += 2;
    } else if (bytes.compare(pos, 2, "</") == 0) {
      depth = depth > 0 ? depth - 1 : 0;
      pos += 2;
    } else {
      // A start tag: attribute values may hold '>', so quotes are skipped.
      std::string::size_type end = pos + 1;
      while (end < bytes.size() && bytes[end] != '>') {
        if (bytes[end] == '"' || bytes[end] == '\'') {
          end = bytes.find(bytes[end], end + 1);
          if (end == std::string::npos) {
            return true;
          }
        }
        ++end;
      }
      if (end >= bytes.size()) {
        return true;
      }
      if (bytes[end - 1] != '/' && ++depth > kMaxNesting) {
        return false;
      }
      pos = end + 1;
    }
    if (pos != std::string::npos) {
      pos = bytes.find('<', pos);
    }
  }
  return true;
}
