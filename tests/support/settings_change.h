#pragma once

// What the settings tests of both platforms share: settings files as Quorel
// writes them, one change recorded as the options window records it, and a
// clock that moves only when the lock pauses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "config/FileConfigStore.h"
#include "settings_said.h"
#include "test_files.h"

// A settings file holding the documents' `entries`.
inline std::string SettingsFileOf(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quorel>\n" + entries + "</quorel>\n";
}

// One document's entry, with one value.
inline std::string DocumentEntry(const std::string& document, const std::string& name, const std::string& value) {
  return "  <file-config>\n    <filename>" + document + "</filename>\n    <var name=\"" + name + "\" value=\"" +
         value + "\"/>\n  </file-config>\n";
}

// A platform's calls (SystemCalls, WindowsCalls) whose time passes only
// when they pause: a wait of any length is over at once, and counted.
template <class Calls>
class PausesCounted : public Calls {
 public:
  int sleeps = 0;
  std::chrono::milliseconds slept{0};
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::time_point() + slept; }
  void Sleep(std::chrono::milliseconds duration) override {
    ++sleeps;
    slept += duration;
  }
};

// A settings file in a folder of its own, naming one document's PDF style,
// and a change to it: another document's HTML style.
class SettingsChangeTest : public testing::Test {
 protected:
  explicit SettingsChangeTest(const std::string& prefix) : scratch(prefix) {}
  void SetUp() override {
    ASSERT_FALSE(folder.empty());
    WriteWhole(path, kSaved);
  }

  static void RecordChange(FileConfigStore& store) { Set(store, "b.rst", "html.style", "b.css"); }
  bool SavedTheChange() const { return FileConfigStore(path).GetVar("b.rst", "html.style") == "b.css"; }

  static inline const std::string kSaved = SettingsFileOf(DocumentEntry("a.rst", "pdf.style", "a.json"));
  ScratchFolder scratch;
  const std::string folder = scratch.Path();
  const std::string path = folder + "/config.xml";
};
