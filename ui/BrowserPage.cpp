#include "ui/BrowserPage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/PercentEncoding.h"

namespace {

constexpr std::size_t kNone = std::string::npos;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(const std::string& text, std::size_t at, const std::string& lower) {
  if (text.size() - std::min(at, text.size()) < lower.size()) {
    return false;
  }
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (Lower(text[at + i]) != lower[i]) {
      return false;
    }
  }
  return true;
}

struct Attribute {
  std::string name;  // lower case
  bool hasValue = false;
  char quote = 0;  // 0: unquoted
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

struct StartTag {
  std::string name;  // lower case
  std::vector<Attribute> attributes;
  std::size_t start = 0;
  std::size_t end = 0;  // one past its '>'
};

// The start tag at `at`, a '<' followed by a letter, read as browsers read it.
StartTag ReadStartTag(const std::string& html, std::size_t at) {
  const std::size_t n = html.size();
  StartTag tag;
  tag.start = at;
  std::size_t i = at + 1;
  while (i < n && !IsSpace(html[i]) && html[i] != '>' && html[i] != '/') {
    tag.name += Lower(html[i++]);
  }
  for (;;) {
    while (i < n && (IsSpace(html[i]) || html[i] == '/')) {
      ++i;
    }
    if (i >= n || html[i] == '>') {
      tag.end = std::min(i + 1, n);
      return tag;
    }
    Attribute attribute;
    do {
      attribute.name += Lower(html[i++]);  // a first '=' belongs to the name
    } while (i < n && !IsSpace(html[i]) && html[i] != '>' && html[i] != '/' && html[i] != '=');
    while (i < n && IsSpace(html[i])) {
      ++i;
    }
    if (i < n && html[i] == '=') {
      ++i;
      while (i < n && IsSpace(html[i])) {
        ++i;
      }
      attribute.hasValue = true;
      if (i < n && (html[i] == '"' || html[i] == '\'')) {
        attribute.quote = html[i];
        attribute.valueStart = ++i;
        const std::size_t close = html.find(attribute.quote, i);
        attribute.valueEnd = close == kNone ? n : close;
        i = close == kNone ? n : close + 1;
      } else {
        attribute.valueStart = i;
        while (i < n && !IsSpace(html[i]) && html[i] != '>') {
          ++i;
        }
        attribute.valueEnd = i;
      }
    }
    tag.attributes.push_back(attribute);
  }
}

// Where the end tag `</name` begins at or after `from`; the text's end when it has none.
std::size_t FindEndTag(const std::string& html, const std::string& name, std::size_t from) {
  for (std::size_t at = html.find("</", from); at != kNone; at = html.find("</", at + 2)) {
    if (SameLetters(html, at + 2, name)) {
      return at;
    }
  }
  return html.size();
}

// Calls `seen` with each start tag of the page, in order, skipping
// comments, declarations and the text of elements whose text is not
// markup. `seen` returns false to stop.
void EachStartTag(const std::string& html, const std::function<bool(const StartTag& tag)>& seen) {
  static const std::array<std::string, 8> kTextOnly = {"script", "style",    "textarea", "title",
                                                        "xmp",    "noembed", "noframes", "iframe"};
  const std::size_t n = html.size();
  for (std::size_t i = html.find('<'); i != kNone && i + 1 < n; i = html.find('<', i)) {
    if (html.compare(i, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", i + 4);
      i = end == kNone ? n : end + 3;
    } else if (html[i + 1] == '!' || html[i + 1] == '?' || html[i + 1] == '/') {
      const std::size_t end = html.find('>', i);
      i = end == kNone ? n : end + 1;
    } else if (!IsLetter(html[i + 1])) {
      ++i;
    } else {
      const StartTag tag = ReadStartTag(html, i);
      if (!seen(tag)) {
        return;
      }
      const bool textOnly = std::find(kTextOnly.begin(), kTextOnly.end(), tag.name) != kTextOnly.end();
      i = textOnly ? FindEndTag(html, tag.name, tag.end) : tag.end;
    }
  }
}

const Attribute* Find(const StartTag& tag, const std::string& name) {
  for (const Attribute& attribute : tag.attributes) {
    if (attribute.name == name) {
      return &attribute;
    }
  }
  return nullptr;
}

std::string ValueOf(const std::string& html, const Attribute& attribute) {
  return html.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
}

// A <meta> that says the page's encoding: kept first, within the bytes a
// browser reads for it.
bool DeclaresEncoding(const std::string& html, const StartTag& tag) {
  if (tag.name != "meta") {
    return false;
  }
  const Attribute* equivalent = Find(tag, "http-equiv");
  return Find(tag, "charset") != nullptr ||
         (equivalent != nullptr && SameLetters(ValueOf(html, *equivalent), 0, "content-type"));
}

// Past a byte order mark and a doctype, which must stay first.
std::size_t AfterDoctype(const std::string& html) {
  const std::size_t start = html.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const std::size_t at = html.find_first_not_of(" \t\r\n\f", start);
  if (at == kNone || !SameLetters(html, at, "<!doctype")) {
    return start;
  }
  const std::size_t end = html.find('>', at);
  return end == kNone ? html.size() : end + 1;
}

}  // namespace

std::string BrowserPage(const std::string& html, const std::string& folderUrl, const std::string& pageUrl) {
  bool ownBase = false;
  EachStartTag(html, [&](const StartTag& tag) {
    ownBase = tag.name == "base" && Find(tag, "href") != nullptr;
    return !ownBase;
  });
  if (ownBase) {
    return html;
  }

  std::string page;
  page.reserve(html.size() + folderUrl.size() + 64);
  std::size_t copied = 0;  // what lies before is in `page`
  auto copyTo = [&](std::size_t at) {
    page.append(html, copied, at - copied);
    copied = at;
  };
  // The base goes first in the head (after what says the encoding), before
  // anything that names a URL; failing a head, after the doctype and <html>.
  bool based = false;
  std::size_t baseAt = AfterDoctype(html);
  bool inHead = false;
  auto placeBase = [&] {
    copyTo(std::max(baseAt, copied));
    page += "<base href=\"" + folderUrl + "\" />";
    based = true;
  };
  EachStartTag(html, [&](const StartTag& tag) {
    if (!based) {
      const bool before = inHead ? DeclaresEncoding(html, tag) : tag.name == "html" || tag.name == "head";
      inHead = inHead || tag.name == "head";
      if (before) {
        baseAt = tag.end;
      } else {
        placeBase();
      }
    }
    for (const Attribute& attribute : tag.attributes) {
      if (attribute.name != "href" || !attribute.hasValue || attribute.valueStart >= attribute.valueEnd ||
          html[attribute.valueStart] != '#') {
        continue;
      }
      // A place in the page itself: the page's own URL, or the base would take it to the folder.
      copyTo(attribute.valueStart);
      if (attribute.quote != 0) {
        page += pageUrl;
      } else {
        page += "\"" + pageUrl + ValueOf(html, attribute) + "\"";
        copied = attribute.valueEnd;
      }
    }
    return true;
  });
  if (!based) {
    placeBase();
  }
  copyTo(html.size());
  return page;
}

std::string WindowsFileUrl(const std::string& path, bool folder) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // Windows' own prefix for long paths names the same file.
  if (slashed.compare(0, 8, "//?/UNC/") == 0) {
    slashed = "//" + slashed.substr(8);
  } else if (slashed.compare(0, 4, "//?/") == 0) {
    slashed = slashed.substr(4);
  }
  if (folder && (slashed.empty() || slashed.back() != '/')) {
    slashed += '/';
  }
  if (slashed.size() >= 2 && IsLetter(slashed[0]) && slashed[1] == ':') {
    return "file:///" + slashed.substr(0, 2) + PercentEncodedPath(slashed.substr(2));
  }
  if (slashed.compare(0, 2, "//") == 0) {
    return "file:" + PercentEncodedPath(slashed);  // file://server/share/...
  }
  return "file://" + PercentEncodedPath(slashed);
}
