// What Save does when the disk, the existing file or the stored paths are
// not as expected: the user is told, and nothing they had is lost.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "platform/MessageBox.h"
#include "platform/SystemCalls.h"
#include "test_files.h"

namespace {

// What the store reads back from `path`.
FileVariables Reloaded(const std::string& path) {
  ScopedMessageBoxPresenter quiet([](const std::string&, const std::string&) {});
  return FileConfigStore(path).Variables();
}

// Fails every write with `error`.
class FailingWrites : public SystemCalls {
 public:
  explicit FailingWrites(int error) : error(error) {}
  ssize_t Write(int /*fd*/, const void* /*data*/, std::size_t /*size*/) override {
    errno = error;
    return -1;
  }

 private:
  int error;
};

// Refuses hard links and the creation of files.
class NoNewFiles : public SystemCalls {
 public:
  int Open(const char* /*path*/, int /*flags*/, mode_t /*mode*/) override {
    errno = EACCES;
    return -1;
  }
  int Link(const char* /*from*/, const char* /*to*/) override {
    errno = EPERM;
    return -1;
  }
};

const std::string kTwoDocuments =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<quorel>\n"
    "  <file-config>\n"
    "    <filename>a.rst</filename>\n"
    "    <var name=\"pdf.style\" value=\"a.json\"/>\n"
    "  </file-config>\n"
    "  <file-config>\n"
    "    <filename>b.rst</filename>\n"
    "    <var name=\"html.style\" value=\"b.css\"/>\n"
    "  </file-config>\n"
    "</quorel>\n";

class SettingsFaults : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  ScratchFolder scratch{"quorel-faults"};
  const std::string folder = scratch.Path();
  const std::string path = folder + "/config.xml";
  std::vector<std::string> boxes;
  ScopedMessageBoxPresenter presenter{
      [this](const std::string& text, const std::string& caption) { boxes.push_back(caption + ": " + text); }};
};

TEST_F(SettingsFaults, FailedWriteIsReportedAndKeepsTheOldFile) {
  WriteWhole(path, kTwoDocuments);
  FileConfigStore store(path);
  store.SetVar("c.rst", "pdf.style", "c.json");
  FailingWrites diskFull(ENOSPC);
  {
    ScopedSystemCalls scoped(diskFull);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(boxes, std::vector<std::string>{"error: Could not save the settings to " + path +
                                            ": No space left on device"});
  EXPECT_EQ(ReadWhole(path), kTwoDocuments);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"config.xml"});
  EXPECT_EQ(store.GetVar("c.rst", "pdf.style"), "c.json");
}

TEST_F(SettingsFaults, FolderNamedLikeTheFileIsReported) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  FileConfigStore store(path);
  store.SetVar("a.rst", "pdf.style", "a.json");
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(boxes, std::vector<std::string>{"error: Could not save the settings to " + path + ": Is a directory"});
}

// Settings of documents untouched in this run survive every save.
TEST_F(SettingsFaults, OtherDocumentsAreKept) {
  WriteWhole(path, kTwoDocuments);
  FileConfigStore store(path);
  store.SetVar("b.rst", "pdf.style", "new.json");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}},
                                           {"b.rst", {{"html.style", "b.css"}, {"pdf.style", "new.json"}}}}));
  EXPECT_TRUE(boxes.empty());
}

struct UnusableCase {
  const char* name;
  std::string bytes;
};

std::string Nested(int depth) {
  std::string bytes = "<quorel>";
  for (int i = 0; i < depth; ++i) {
    bytes += "<a>";
  }
  for (int i = 0; i < depth; ++i) {
    bytes += "</a>";
  }
  return bytes + "</quorel>";
}

// A file there but unusable is kept as config.xml.bad, and the user is told.
TEST_F(SettingsFaults, UnusableFileIsKeptBeforeItIsReplaced) {
  const std::vector<UnusableCase> cases = {
      {"truncated", kTwoDocuments.substr(0, kTwoDocuments.size() / 2)},
      {"another root element", "<?xml version=\"1.0\"?>\n<settings><file-config/></settings>\n"},
      {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE", 12)},
      {"nested a million deep", Nested(1000000)},
      {"a path of megabytes", "<quorel><file-config><filename>" + std::string(3 << 20, 'p') +
                                  "</filename></file-config></quorel>"},
      {"declares entities",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE quorel [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>\n"
       "<quorel><file-config><filename>&b;</filename></file-config></quorel>\n"},
  };
  for (const UnusableCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    static_cast<void>(std::remove((path + ".bad").c_str()));
    WriteWhole(path, c.bytes);
    FileConfigStore store(path);
    EXPECT_TRUE(store.Variables().empty());
    store.SetVar("a.rst", "pdf.style", "a.json");
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(ReadWhole(path + ".bad"), c.bytes);
    EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}}}));
    EXPECT_EQ(boxes, std::vector<std::string>{"error: The settings file " + path + " could not be read; it was kept as " +
                                              path + ".bad and replaced with the current settings."});
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", "config.xml.bad"}));
  }
}

// Nesting of ordinary depth and comments or CDATA holding markup characters
// are not mistaken for a hostile file.
TEST_F(SettingsFaults, OrdinaryMarkupIsNotRefused) {
  // The longest path Linux takes, every byte escaped.
  std::string longPathEscaped;
  for (int i = 0; i < 4096; ++i) {
    longPathEscaped += "&amp;";
  }
  const std::string bytes =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE quorel>\n<!-- <a><a><a> <!ENTITY -->\n<quorel>" +
      Nested(200).substr(8, Nested(200).size() - 17) +
      "<file-config><filename><![CDATA[<<x>>.rst]]></filename><var name=\"pdf.style\" value=\"a>b.json\"/></file-config>"
      "<file-config><filename>" + longPathEscaped + "</filename></file-config></quorel>\n";
  FileVariables vars;
  EXPECT_TRUE(ReadSettingsBytes(bytes, vars));
  EXPECT_EQ(vars, (FileVariables{{"<<x>>.rst", {{"pdf.style", "a>b.json"}}}, {std::string(4096, '&'), {}}}));
}

TEST_F(SettingsFaults, UnusableFileThatCannotBeKeptIsNotReplaced) {
  const std::string bytes = "not xml at all";
  WriteWhole(path, bytes);
  FileConfigStore store(path);
  store.SetVar("a.rst", "pdf.style", "a.json");
  NoNewFiles refusing;
  {
    ScopedSystemCalls scoped(refusing);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(ReadWhole(path), bytes);
  EXPECT_EQ(boxes, std::vector<std::string>{"error: The settings file " + path +
                                            " could not be read, and a copy of it could not be kept as " + path +
                                            ".bad (Permission denied), so the settings were not saved."});
}

TEST_F(SettingsFaults, UnusableFileKeptButWriteFailingSaysBoth) {
  const std::string bytes = "<quorel><file-config>";
  WriteWhole(path, bytes);
  FileConfigStore store(path);
  FailingWrites failing(EIO);
  {
    ScopedSystemCalls scoped(failing);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(ReadWhole(path), bytes);
  EXPECT_EQ(ReadWhole(path + ".bad"), bytes);
  EXPECT_EQ(boxes, std::vector<std::string>{"error: Could not save the settings to " + path +
                                            ": Input/output error\nThe settings file " + path +
                                            " could not be read; it was kept as " + path + ".bad."});
}

// Paths and values XML cannot carry are left out and named readably; every
// other entry is written.
TEST_F(SettingsFaults, UnstorableEntriesAreReportedAndTheRestWritten) {
  WriteWhole(path, kTwoDocuments);
  FileConfigStore store(path);
  store.SetVar("caf\xE9.rst", "pdf.style", "latin1.json");
  store.SetVar("bell\a.rst", "pdf.style", "x.json");
  store.SetVar("c.rst", "html.style", "bad\xFF.css");
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}},
                                           {"b.rst", {{"html.style", "b.css"}}}}));
  const std::string reason = ": the document path or a style name is not UTF-8 text that XML can hold.";
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "error: The settings for \"bell\\x07.rst\" cannot be recorded in " + path + reason,
                       "error: The settings for \"c.rst\" cannot be recorded in " + path + reason,
                       "error: The settings for \"caf\\xE9.rst\" cannot be recorded in " + path + reason}));
  // Still known for the rest of this run: a conversion would use them.
  EXPECT_EQ(store.GetVar("caf\xE9.rst", "pdf.style"), "latin1.json");
}

}  // namespace
