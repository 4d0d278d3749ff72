// The converted page as the browser is given it on Windows: the document's
// relative pictures and links resolve in its folder, places in the page stay
// in the page, and the rest of the page is as converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/BrowserPage.h"

namespace {

// The slash at the end matters: a relative URL replaces whatever follows the base's last slash, so
// without it pictures/a.png would be sought in C:/ and not in My%20Docs.
constexpr char kFolder[] = "file:///C:/My%20Docs/";
constexpr char kPage[] = "file:///C:/Temp/q/browser-page.html";
constexpr char kBase[] = "<base href=\"file:///C:/My%20Docs/\" />";

TEST(BrowserPage, TheDocumentsFolderIsTheBaseAndPlacesInThePageStayInIt) {
  struct Case {
    const char* what;
    std::string converted;
    std::string given;
  };
  const std::string p = kPage;
  const std::string b = kBase;
  // The first case mixes links that change with lookalikes that must not: the style sheet's
  // selector, other.html#part and the escaped link in the pre block stay, while #bare gains double
  // quotes along with the page's URL and #single keeps its own.
  const std::vector<Case> cases = {
      {"as the converter writes it: the base after the encoding, before any URL",
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<!-- made -->\n<meta charset=\"utf-8\" />\n"
       "<title>T</title>\n<style>a[href=\"#x\"] {}</style>\n</head>\n<body>\n"
       "<a class=\"reference internal\" href=\"#intro\" id=\"toc-1\">Intro</a>\n"
       "<img alt=\"p\" src=\"pictures/a.png\" />\n<a href=\"other.html#part\">more</a>\n"
       "<a href='#single'>s</a> <a href=#bare>b</a> <A HREF=\"#upper\">u</A>\n"
       "<pre>&lt;a href=&quot;#text&quot;&gt;</pre>\n</body>\n</html>\n",
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<!-- made -->\n<meta charset=\"utf-8\" />" + b +
           "\n<title>T</title>\n<style>a[href=\"#x\"] {}</style>\n</head>\n<body>\n"
           "<a class=\"reference internal\" href=\"" + p + "#intro\" id=\"toc-1\">Intro</a>\n"
           "<img alt=\"p\" src=\"pictures/a.png\" />\n<a href=\"other.html#part\">more</a>\n"
           "<a href='" + p + "#single'>s</a> <a href=\"" + p + "#bare\">b</a> <A HREF=\"" + p + "#upper\">u</A>\n"
           "<pre>&lt;a href=&quot;#text&quot;&gt;</pre>\n</body>\n</html>\n"},
      {"an encoding said the old way stays first too",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><link href=\"s.css\">",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" + b +
           "<link href=\"s.css\">"},
      {"no head: after the doctype", "<!DOCTYPE html><p><img src=\"a.png\">",
       "<!DOCTYPE html>" + b + "<p><img src=\"a.png\">"},
      {"nothing but text", "just text", b + "just text"},
      {"a comment or a script is not markup",
       "<head><script>x = '<a href=\"#s\">';</script><!-- <a href=\"#c\"> --></head>",
       "<head>" + b + "<script>x = '<a href=\"#s\">';</script><!-- <a href=\"#c\"> --></head>"},
      {"a page with its own base is left as it is", "<head><base href=\"http://x/\"><a href=\"#a\">",
       "<head><base href=\"http://x/\"><a href=\"#a\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares the whole page, so a stray change anywhere fails too.
    EXPECT_EQ(BrowserPage(c.converted, kFolder, kPage), c.given);
  }
}

TEST(BrowserPage, WindowsPathsAsFileUrls) {
  struct Case {
    const char* path;
    // A folder's URL ends in exactly one slash, whether or not the path had one.
    bool folder;
    const char* url;
  };
  // A raw # would start a fragment and ? a query, so they are escaped: 50%? becomes 50%25%3F, and
  // a UTF-8 letter goes byte by byte, as %C3%A9. A share's server takes the host's place, hence
  // two slashes before it where a drive has three.
  const std::vector<Case> cases = {
      {"C:\\Users\\Ann\\My Docs", true, "file:///C:/Users/Ann/My%20Docs/"},
      {"C:\\Users\\Ann\\My Docs\\", true, "file:///C:/Users/Ann/My%20Docs/"},
      {"c:/a#b/50%?/caf\xC3\xA9.html", false, "file:///c:/a%23b/50%25%3F/caf%C3%A9.html"},
      {"Z:\\", true, "file:///Z:/"},
      {"\\\\server\\share\\docs", true, "file://server/share/docs/"},
      {"\\\\?\\C:\\long\\x.html", false, "file:///C:/long/x.html"},
      {"\\\\?\\UNC\\server\\share\\x.html", false, "file://server/share/x.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WindowsFileUrl(c.path, c.folder), c.url);
  }
}

}  // namespace
