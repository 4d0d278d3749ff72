#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <wx/app.h>
#include <wx/init.h>

// The application object of in-process window tests: the test's own
// arguments are googletest's, not the program's, so nothing is parsed.
class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs the tests with the toolkit's GUI started on the display (Xvfb).
// `prepare` runs once the toolkit is up, before the first test.
inline int RunGuiTests(int argc, char** argv, const std::function<void()>& prepare = {}) {
  testing::InitGoogleTest(&argc, argv);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::cerr << "cannot start the toolkit (is DISPLAY set?)\n";
    return 2;
  }
  if (prepare) {
    prepare();
  }
  const int status = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
