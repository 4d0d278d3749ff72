// What a click on a link to a local file in the HTML preview does: a
// document opens; whatever could run is only shown in its folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/PreviewPagePolicy.h"

namespace {

// As the desktop's type database answers: each type is itself, and some are kinds of others.
bool IsA(const std::string& type, const std::string& of) {
  static const std::map<std::string, std::vector<std::string>> kinds = {
      {"application/x-shellscript", {"text/plain"}},
      {"application/x-desktop", {"text/plain"}},
      {"text/x-python", {"text/plain"}},
      {"text/markdown", {"text/plain"}},
      {"text/x-csrc", {"text/plain"}},
      {"application/x-pie-executable", {"application/x-executable"}},
  };
  if (type == of) {
    return true;
  }
  const auto found = kinds.find(type);
  if (found == kinds.end()) {
    return false;
  }
  for (const std::string& parent : found->second) {
    if (parent == of) {
      return true;
    }
  }
  return false;
}

TEST(LinkedFileAction, OpensDocumentsAndNeverWhatCouldRun) {
  struct Case {
    const char* mime;
    bool regular;
    bool executable;
    LinkedFileAction action;
  };
  using A = LinkedFileAction;
  const std::vector<Case> cases = {
      {"application/pdf", true, false, A::kOpen},
      {"text/plain", true, false, A::kOpen},
      {"text/markdown", true, false, A::kOpen},
      {"image/png", true, false, A::kOpen},
      {"application/vnd.oasis.opendocument.text", true, false, A::kOpen},
      {"application/pdf", true, true, A::kShowInFolder},  // an execute permission is enough
      {"text/plain", true, true, A::kShowInFolder},
      {"application/x-shellscript", true, false, A::kShowInFolder},
      {"application/x-desktop", true, false, A::kShowInFolder},
      {"text/x-python", true, false, A::kShowInFolder},
      {"application/x-executable", true, false, A::kShowInFolder},
      {"application/x-pie-executable", true, true, A::kShowInFolder},
      {"application/x-sharedlib", true, false, A::kShowInFolder},
      {"application/x-msdownload", true, false, A::kShowInFolder},
      {"application/octet-stream", true, false, A::kShowInFolder},  // unknown: not opened
      {"inode/directory", false, true, A::kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mime) + (c.executable ? " (executable)" : ""));
    EXPECT_EQ(LinkedFileActionFor(c.mime, c.regular, c.executable, IsA), c.action);
  }
}

}  // namespace
