#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "settings_said.h"
#include "test_files.h"

// A scratch installation folder (what sits beside the executable), removed
// with everything in it when the test ends.
class Installation {
 public:
  Installation() = default;
  // With these files under styles/ ("pdf/a.json", ...).
  explicit Installation(const std::vector<std::string>& styles) {
    for (const std::string& style : styles) {
      AddFile("styles/" + style);
    }
  }

  void AddFile(const std::string& relative, const std::string& contents = "{}\n") const {
    const std::filesystem::path file = std::filesystem::path(path) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
  }
  void AddLink(const std::string& relative, const std::string& target) const {
    std::filesystem::create_directory_symlink(target, std::filesystem::path(path) / relative);
  }

  std::string ConfigPath() const { return path + "/config.xml"; }

  // Records styles for a document in config.xml, as an earlier run would.
  void Record(const std::string& document, const std::string& pdfStyle, const std::string& htmlStyle) const {
    FileConfigStore store(ConfigPath());
    Set(store, document, "pdf.style", pdfStyle);
    Set(store, document, "html.style", htmlStyle);
    EXPECT_TRUE(store.Save().empty());
  }

 private:
  ScratchFolder scratch{"quorel-installation"};

 public:
  const std::string path = scratch.Path();
};
