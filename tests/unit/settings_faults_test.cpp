// What Save does when the disk, the existing file or the stored paths are
// not as expected: the user is told, and nothing they had is lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "config/SettingsFileLimits.h"
#include "config/SettingsReader.h"
#include "platform/posix/SystemCalls.h"
#include "settings_change.h"
#include "settings_said.h"
#include "test_files.h"

namespace {

// What the store reads back from `path`.
FileVariables Reloaded(const std::string& path) { return FileConfigStore(path).Variables(); }

// Whether `bytes` load as a settings file, and into what.
bool ReadSettingsBytes(const std::string& bytes, FileVariables& vars) {
  return WithinSettingsFileLimits(bytes) && ReadSettingsXml(bytes, vars).outcome == SettingsReadReport::Outcome::Read;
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

// Refuses hard links and the creation of new files (copies and
// replacements); the lock file, opened as it is or made, is let through.
class NoNewFiles : public SystemCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_EXCL) != 0) {
      errno = EACCES;
      return -1;
    }
    return SystemCalls::Open(path, flags, mode);
  }
  int Link(const char* /*from*/, const char* /*to*/) override {
    errno = EPERM;
    return -1;
  }
};

const std::string kTwoDocuments = SettingsFileOf(DocumentEntry("a.rst", "pdf.style", "a.json") +
                                                 DocumentEntry("b.rst", "html.style", "b.css"));

class SettingsFaults : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  ScratchFolder scratch{"quorel-faults"};
  const std::string folder = scratch.Path();
  const std::string path = folder + "/config.xml";
};

TEST_F(SettingsFaults, FailedWriteIsReportedAndKeepsTheOldFile) {
  WriteWhole(path, kTwoDocuments);
  FileConfigStore store(path);
  Set(store, "c.rst", "pdf.style", "c.json");
  FailingWrites diskFull(ENOSPC);
  std::vector<std::string> said;
  {
    ScopedSystemCalls scoped(diskFull);
    said = Said(store.Save());
  }
  EXPECT_EQ(said, std::vector<std::string>{"error: Could not save the settings to " + path +
                                            ": No space left on device"});
  EXPECT_EQ(ReadWhole(path), kTwoDocuments);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", ".config.xml.lock"}));
  EXPECT_EQ(store.GetVar("c.rst", "pdf.style"), "c.json");
}

TEST_F(SettingsFaults, FolderNamedLikeTheFileIsReported) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  FileConfigStore store(path);
  Set(store, "a.rst", "pdf.style", "a.json");
  EXPECT_EQ(Said(store.Save()), std::vector<std::string>{"error: Could not save the settings to " + path +
                                                          ": Is a directory"});
}

// Settings of documents untouched in this run survive every save.
TEST_F(SettingsFaults, OtherDocumentsAreKept) {
  WriteWhole(path, kTwoDocuments);
  FileConfigStore store(path);
  Set(store, "b.rst", "pdf.style", "new.json");
  EXPECT_TRUE(store.Save().empty());
  EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}},
                                           {"b.rst", {{"html.style", "b.css"}, {"pdf.style", "new.json"}}}}));
}

struct UnusableCase {
  const char* name;
  std::string bytes;
  SettingsProblem::Kind loadProblem;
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
  using Kind = SettingsProblem::Kind;
  const std::vector<UnusableCase> cases = {
      {"truncated", kTwoDocuments.substr(0, kTwoDocuments.size() / 2), Kind::Malformed},
      {"another root element", "<?xml version=\"1.0\"?>\n<settings><file-config/></settings>\n", Kind::NotSettings},
      {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE", 12), Kind::Malformed},
      {"nested a million deep", Nested(1000000), Kind::OverLimits},
      {"a path of megabytes", "<quorel><file-config><filename>" + std::string(3 << 20, 'p') +
                                  "</filename></file-config></quorel>", Kind::OverLimits},
      {"declares entities",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE quorel [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>\n"
       "<quorel><file-config><filename>&b;</filename></file-config></quorel>\n", Kind::OverLimits},
  };
  for (const UnusableCase& c : cases) {
    SCOPED_TRACE(c.name);
    static_cast<void>(std::remove((path + ".bad").c_str()));
    WriteWhole(path, c.bytes);
    FileConfigStore store(path);
    EXPECT_TRUE(store.Variables().empty());
    EXPECT_EQ(Kinds(store.LoadProblems()), std::vector<SettingsProblem::Kind>{c.loadProblem});
    Set(store, "a.rst", "pdf.style", "a.json");
    const SettingsProblems saved = store.Save();
    EXPECT_EQ(ReadWhole(path + ".bad"), c.bytes);
    EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}}}));
    EXPECT_EQ(Said(saved), std::vector<std::string>{"error: The settings file " + path + " could not be read; it was kept as " +
                                              path + ".bad and replaced with the current settings."});
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", "config.xml.bad", ".config.xml.lock"}));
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
  Set(store, "a.rst", "pdf.style", "a.json");
  NoNewFiles refusing;
  std::vector<std::string> said;
  {
    ScopedSystemCalls scoped(refusing);
    said = Said(store.Save());
  }
  EXPECT_EQ(ReadWhole(path), bytes);
  EXPECT_EQ(said, std::vector<std::string>{"error: The settings file " + path +
                                            " could not be read, and a copy of it could not be kept as " + path +
                                            ".bad (Permission denied), so the settings were not saved."});
}

TEST_F(SettingsFaults, UnusableFileKeptButWriteFailingSaysBoth) {
  const std::string bytes = "<quorel><file-config>";
  WriteWhole(path, bytes);
  FileConfigStore store(path);
  FailingWrites failing(EIO);
  std::vector<std::string> said;
  {
    ScopedSystemCalls scoped(failing);
    said = Said(store.Save());
  }
  EXPECT_EQ(ReadWhole(path), bytes);
  EXPECT_EQ(ReadWhole(path + ".bad"), bytes);
  EXPECT_EQ(said, std::vector<std::string>{"error: Could not save the settings to " + path +
                                            ": Input/output error\nThe settings file " + path +
                                            " could not be read; it was kept as " + path + ".bad."});
}

// Paths and values XML cannot carry are left out and named readably; every
// other entry is written.
TEST_F(SettingsFaults, UnstorableEntriesAreReportedAndTheRestWritten) {
  WriteWhole(path, kTwoDocuments);
  FileConfigStore store(path);
  Set(store, "caf\xE9.rst", "pdf.style", "latin1.json");
  Set(store, "bell\a.rst", "pdf.style", "x.json");
  Set(store, "c.rst", "html.style", "bad\xFF.css");
  const std::vector<std::string> said = Said(store.Save());
  EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}},
                                           {"b.rst", {{"html.style", "b.css"}}}}));
  const std::string reason = ": the document path or a style name is not UTF-8 text that XML can hold.";
  EXPECT_EQ(said, (std::vector<std::string>{
                       "error: The settings for \"bell\\x07.rst\" cannot be recorded in " + path + reason,
                       "error: The settings for \"c.rst\" cannot be recorded in " + path + reason,
                       "error: The settings for \"caf\\xE9.rst\" cannot be recorded in " + path + reason}));
  // Still known for the rest of this run: a conversion would use them.
  EXPECT_EQ(store.GetVar("caf\xE9.rst", "pdf.style"), "latin1.json");
}

// Two options windows open at once (one per document): each Save records
// its own document into the file as it is at that moment.
TEST_F(SettingsFaults, SavesFromTwoRunsKeepEachOthersEntries) {
  WriteWhole(path, kTwoDocuments);
  FileConfigStore first(path);
  FileConfigStore second(path);
  Set(first, "one.rst", "pdf.style", "1.json");
  Set(first, "a.rst", "pdf.style", "first.json");
  Set(second, "two.rst", "html.style", "2.css");
  Set(second, "a.rst", "pdf.style", "second.json");
  EXPECT_TRUE(first.Save().empty());
  EXPECT_TRUE(second.Save().empty());
  EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "second.json"}}},
                                           {"b.rst", {{"html.style", "b.css"}}},
                                           {"one.rst", {{"pdf.style", "1.json"}}},
                                           {"two.rst", {{"html.style", "2.css"}}}}));
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", ".config.xml.lock"}));
}

// Whatever Save writes loads back: an entry the reader would refuse (and
// with it the whole file) is refused at Save, and said so.
TEST_F(SettingsFaults, EntriesBeyondTheReadersLimitsAreRefusedAtSave) {
  const struct {
    const char* name;
    std::string document;
    std::string style;
  } cases[] = {
      {"path of 66,000 characters", "/" + std::string(66000, 'p') + ".rst", "a.json"},
      {"path of 14,000 ampersands", "/" + std::string(14000, '&') + ".rst", "a.json"},
      {"style name of 70,000 characters", "c.rst", std::string(70000, 's') + ".json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWhole(path, kTwoDocuments);
    FileConfigStore store(path);
    Set(store, c.document, "pdf.style", c.style);
    Set(store, "d.rst", "pdf.style", "d.json");
    const SettingsProblems problems = store.Save();
    ASSERT_EQ(Kinds(problems), std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::Unstorable});
    EXPECT_TRUE(IsFailure(problems[0]));
    const FileConfigStore reloaded(path);
    EXPECT_TRUE(reloaded.LoadProblems().empty());
    EXPECT_EQ(reloaded.Variables(), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}},
                                                   {"b.rst", {{"html.style", "b.css"}}},
                                                   {"d.rst", {{"pdf.style", "d.json"}}}}));
  }
}

// A settings file of gigabytes (sparse, so the test costs nothing) is
// refused before anything is read, and kept at the next Save.
TEST_F(SettingsFaults, HugeFileIsRefusedUnreadAndKept) {
  for (const std::uint64_t size : {kMaxSettingsFileSize + 1, std::uint64_t{64} << 30}) {
    SCOPED_TRACE(size);
    Entries(folder);
    for (const std::string& name : Entries(folder)) {
      static_cast<void>(std::remove((folder + "/" + name).c_str()));
    }
    WriteWhole(path, "");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    FileConfigStore store(path);
    EXPECT_EQ(Kinds(store.LoadProblems()), std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::TooLarge});
    EXPECT_TRUE(store.Variables().empty());
    Set(store, "a.rst", "pdf.style", "a.json");
    EXPECT_EQ(Kinds(store.Save()), std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::KeptUnusable});
    struct stat kept {};
    ASSERT_EQ(stat((path + ".bad").c_str(), &kept), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(kept.st_size), size);
    EXPECT_EQ(Reloaded(path), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}}}));
  }
}

// A linked settings file that cannot be read is kept beside the link, as a
// file of its own, and replaced where it is; the link stays.
TEST_F(SettingsFaults, LinkedUnusableFileIsKeptAndReplacedWhereItIs) {
  ScratchFolder elsewhere{"quorel-dotfiles"};
  const std::string target = elsewhere.Path() + "/quorel.xml";
  const std::string bytes = "<quorel><file-config>";
  WriteWhole(target, bytes);
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  FileConfigStore store(path);
  Set(store, "a.rst", "pdf.style", "a.json");
  EXPECT_EQ(Kinds(store.Save()), std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::KeptUnusable});
  EXPECT_EQ(ReadWhole(path + ".bad"), bytes);
  EXPECT_FALSE(std::filesystem::is_symlink(path + ".bad"));
  EXPECT_EQ(std::filesystem::read_symlink(path).string(), target);
  EXPECT_EQ(Reloaded(target), (FileVariables{{"a.rst", {{"pdf.style", "a.json"}}}}));
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", "config.xml.bad", ".config.xml.lock"}));
  EXPECT_EQ(Entries(elsewhere.Path()), std::set<std::string>{"quorel.xml"});
}

}  // namespace
