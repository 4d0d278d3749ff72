// A window's previews below its widgets: the document they convert, their
// folder, and which page has which preview.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "conversion/InstallationLayout.h"
#include "preview/PreviewSession.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Nothing is started here, so nothing is ever ready.
struct NoWakeups : EventLoopWakeups {
  std::unique_ptr<Watch> WhenReady(std::intptr_t /*handle*/, std::function<void()> /*ready*/) override {
    // The caller gets a real Watch to hold instead of null. The callback is dropped, so it never
    // runs during these tests.
    return std::make_unique<Watch>();
  }
};

using Reason = PreviewDocumentReason;

TEST(PreviewSession, TheSampleStandsInUntilTheDocumentIsSavedWithSomethingInIt) {
  const ScratchFolder scratch;
  const std::string document = scratch.Path() + "/doc.rst";
  NoWakeups wakeups;
  PreviewSession session(document, scratch.Path(), wakeups);
  EXPECT_EQ(session.Document().path, SamplePath(scratch.Path()));
  EXPECT_EQ(session.Document().reason, Reason::DocumentNotFound);
  EXPECT_FALSE(session.DocumentPresent(document));
  // An empty file exists on disk, yet it does not count as present while the sample is still
  // shown.
  WriteWhole(document, "");
  EXPECT_FALSE(session.DocumentPresent(document)) << "the sample would stand in for it still";
  WriteWhole(document, "Title\n=====\n");
  EXPECT_TRUE(session.DocumentPresent(document));

  // The first call after the file has content moves Document() from the sample to the document and
  // returns true. The repeat below returns false, since the sample has already been replaced.
  EXPECT_TRUE(session.TakeSavedDocument(document));
  EXPECT_EQ(session.Document().path, document);
  EXPECT_EQ(session.Document().reason, Reason::TheDocument);
  EXPECT_FALSE(session.TakeSavedDocument(document)) << "it took the sample's place once";
  // The same empty file gave false before the document was taken, so the answer depends on what
  // the session has previewed as well as on the disk.
  WriteWhole(document, "");
  EXPECT_TRUE(session.DocumentPresent(document)) << "once previewed, the document counts emptied too";
  fs::remove(document);
  EXPECT_FALSE(session.DocumentPresent(document));
}

TEST(PreviewSession, EachPageConvertsIntoOneFolderThatGoesAtTheEnd) {
  const ScratchFolder scratch;
  NoWakeups wakeups;
  PreviewSession session(scratch.Path() + "/doc.rst", scratch.Path(), wakeups);
  // Copied now, because Path() is empty once End has run and the check on the disk still needs the
  // name.
  const std::string folder = session.Folder().Path();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::is_directory(folder));
  for (std::size_t page = 0; page < kOutputFormats.size(); ++page) {
    // Pages are numbered from 0 in the order they are added. Page and preview numbers agree here
    // because each page added gets a preview.
    EXPECT_EQ(session.AddPage(kOutputFormats[page], nullptr, {nullptr, nullptr}), page);
    EXPECT_EQ(session.PreviewOf(page), std::optional<std::size_t>(page));
  }
  EXPECT_EQ(session.PreviewOf(kOutputFormats.size()), std::nullopt) << "a page without a preview";
  session.Select(kOutputFormats.size(), "any.json");  // nothing to select on it
  session.End();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(session.Folder().Path().empty());
  session.End();  // the window's close and its destruction both end it
}

}  // namespace
