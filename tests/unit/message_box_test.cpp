// The message-box seam and the line every box also writes to stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace {

using Shown = std::vector<std::string>;

// The list is held by reference and must outlive the presenter; the name is copied. Entries read
// "who|caption|text", although the presenter is called with the text first.
MessageBoxPresenter Recorder(Shown& shown, const std::string& who) {
  return [&shown, who](const std::string& text, const std::string& caption) {
    shown.push_back(who + "|" + caption + "|" + text);
  };
}

TEST(MessageBox, PresenterGetsCaptionAndTextAndStderrGetsTheLine) {
  Shown shown;
  const ScopedMessageBoxPresenter presenter(Recorder(shown, "box"));
  testing::internal::CaptureStderr();
  ShowMessageBox("CreateProcess failed.\nCmdline: rst2pdf \"a b.rst\"", "Failed to execute command");
  ShowMessageBox("bad rst file", "error");
  // The prefix and caption come once for each box, not for each line: the "Cmdline" line has
  // neither.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quorel: Failed to execute command: CreateProcess failed.\nCmdline: rst2pdf \"a b.rst\"\n"
            "quorel: error: bad rst file\n");
  EXPECT_EQ(shown, (Shown{"box|Failed to execute command|CreateProcess failed.\nCmdline: rst2pdf \"a b.rst\"",
                          "box|error|bad rst file"}));
}

TEST(MessageBox, ScopesNestAndRestoreThePreviousPresenter) {
  Shown shown;
  {
    const ScopedMessageBoxPresenter outer(Recorder(shown, "outer"));
    {
      // The inner presenter replaces the outer one and does not add to it, so "one" is recorded
      // once; when its scope ends, the outer one is back for "two".
      const ScopedMessageBoxPresenter inner(Recorder(shown, "inner"));
      ShowMessageBox("one", "error");
    }
    ShowMessageBox("two", "error");
  }
  // Capturing starts only here, so the stderr lines of "one" and "two" are not part of the
  // comparison.
  testing::internal::CaptureStderr();
  ShowMessageBox("three", "error");  // no presenter: stderr alone
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quorel: error: three\n");
  EXPECT_EQ(shown, (Shown{"inner|error|one", "outer|error|two"}));
}

TEST(MessageBox, BytesReachStderrUnchanged) {
  testing::internal::CaptureStderr();
  // A lone E9 is not valid UTF-8, C3 A9 is; both must come out byte for byte.
  ShowMessageBox("caf\xE9 \xC3\xA9", "error");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quorel: error: caf\xE9 \xC3\xA9\n");
}

}  // namespace
