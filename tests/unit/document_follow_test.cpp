// Following a document without a clock or files: changes and times in,
// what is done out; and the folder watch on real files, saved as editors do.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "conversion/DocumentFollow.h"
#include "platform/FileWatch.h"
#include "platform/FolderWay.h"
#include "test_files.h"

namespace {

using Step = DocumentFollow::Step;

// At `at` ms: a change (touch), or a look with the document there or not.
struct Moment {
  // A touch has no use for the present flag; it counts for a look, which asks what is to be done
  // at that time.
  enum Kind { kTouch, kLook } kind;
  std::int64_t at;
  bool present = true;
};

Moment Touch(std::int64_t at) { return {Moment::kTouch, at}; }
Moment Look(std::int64_t at, bool present = true) { return {Moment::kLook, at, present}; }

struct FollowCase {
  const char* name;
  bool presentAtStart;
  std::vector<Moment> moments;
  std::vector<std::string> done;  // "<ms>:convert" or "<ms>:gone" for each look that did something
};

TEST(DocumentFollow, OneConversionPerQuietSpell) {
  // The quiet time is 200 ms and runs from the last change. Touches at 0, 150 and 300 are due at
  // 500, so the looks at 350 and 499 do nothing. A change is used up once it is acted on: after
  // the conversion at 200 the look at 400 finds nothing. Absence is told once, and again only
  // after the document has been there in between.
  const std::vector<FollowCase> cases = {
      {"nothing happens without a change", true, {Look(0), Look(10000)}, {}},
      {"a save converts once the quiet time has passed", true, {Touch(0), Look(199), Look(200), Look(400)},
       {"200:convert"}},
      {"saves in quick succession convert once, after the last", true,
       {Touch(0), Touch(150), Touch(300), Look(350), Look(499), Look(500)}, {"500:convert"}},
      {"saves apart convert each", true, {Touch(0), Look(200), Touch(1000), Look(1200)},
       {"200:convert", "1200:convert"}},
      {"a removed document is told gone once", true,
       {Touch(0), Look(200, false), Touch(300), Look(500, false)}, {"200:gone"}},
      {"removed and back within the quiet time is only a change", true,
       {Touch(0), Touch(50), Look(250, true)}, {"250:convert"}},
      {"a document that comes back converts, and is told gone again", true,
       {Touch(0), Look(200, false), Touch(1000), Look(1200), Touch(2000), Look(2200, false)},
       {"200:gone", "1200:convert", "2200:gone"}},
      {"missing at the start: its arrival converts, its absence says nothing", false,
       {Touch(0), Look(200, false), Touch(500), Look(700)}, {"700:convert"}},
  };
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The quiet time is passed explicitly, so the times in the table do not depend on the default.
    DocumentFollow follow(c.presentAtStart, 200);
    std::vector<std::string> done;
    for (const Moment& moment : c.moments) {
      if (moment.kind == Moment::kTouch) {
        // A touch just notes the time and gives no result. The decision is left to the next look.
        follow.Touched(moment.at);
        continue;
      }
      const Step step = follow.Settle(moment.at, moment.present);
      if (step != Step::kNothing) {
        // kNothing has been ruled out above, so a step other than kConvert is written as gone.
        done.push_back(std::to_string(moment.at) + (step == Step::kConvert ? ":convert" : ":gone"));
      }
    }
    EXPECT_EQ(done, c.done);
  }
}

TEST(DocumentFollow, WaitsOnlyWhileAChangeSettles) {
  DocumentFollow follow;
  // poll takes -1 as waiting without limit, so an idle follower does not wake up at all.
  EXPECT_EQ(follow.WaitMs(0), -1) << "idle: no timeout at all";
  follow.Touched(1000);
  EXPECT_EQ(follow.WaitMs(1000), DocumentFollow::kQuietMs);
  // A quarter of the quiet time has passed, so three quarters remain. In whole numbers both sides
  // agree as long as kQuietMs is a multiple of 4.
  EXPECT_EQ(follow.WaitMs(1000 + DocumentFollow::kQuietMs / 4), DocumentFollow::kQuietMs * 3 / 4);
  // An overdue change gives 0 and not a negative number, which poll would take as no time limit.
  EXPECT_EQ(follow.WaitMs(5000), 0);
  EXPECT_EQ(follow.Settle(5000, true), Step::kConvert);
  // Settling has used up the change, so the wait is unlimited again at the same moment.
  EXPECT_EQ(follow.WaitMs(5000), -1);
}

// Whether the watch reports a change within a second.
bool Reported(FileWatch& watch, FolderChanges& changes) {
  pollfd ready{static_cast<int>(watch.Handle()), POLLIN, 0};
  // A time-out gives 0 and an error gives -1, and both count as nothing reported. The changes are
  // then left as the caller had them, so the result has to be looked at first.
  if (poll(&ready, 1, 1000) != 1) {
    return false;
  }
  changes = watch.TakeChanges();
  return true;
}

struct WatchCase {
  const char* name;
  std::function<void(const std::string& folder)> act;
  bool touched;
};

TEST(FileWatch, SeesWhatEditorsDoToTheNameAndNothingElse) {
  // The replacing case writes a swap file in the same folder before the rename, so the watch sees
  // events for another name as well as for the document. The name "doc.rst~" checks that names are
  // compared whole and not by their beginning.
  const std::vector<WatchCase> cases = {
      {"written in place", [](const std::string& f) { WriteWhole(f + "/doc.rst", "Changed\n=======\n"); }, true},
      {"replaced by rename",
       [](const std::string& f) {
         WriteWhole(f + "/.doc.rst.swp", "New\n===\n");
         std::rename((f + "/.doc.rst.swp").c_str(), (f + "/doc.rst").c_str());
       },
       true},
      {"removed", [](const std::string& f) { std::remove((f + "/doc.rst").c_str()); }, true},
      {"renamed away", [](const std::string& f) { std::rename((f + "/doc.rst").c_str(), (f + "/old.rst").c_str()); },
       true},
      {"another file written", [](const std::string& f) { WriteWhole(f + "/other.rst", "x"); }, false},
      {"a name that only begins alike", [](const std::string& f) { WriteWhole(f + "/doc.rst~", "x"); }, false},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder("quorel-watch-test");
    // The document is written before the watch is set up, so its creation is not among the changes
    // reported.
    WriteWhole(folder.Path() + "/doc.rst", "Title\n=====\n");
    int error = 0;
    const std::unique_ptr<FileWatch> watch = WatchFile(folder.Path() + "/doc.rst", error);
    ASSERT_NE(watch, nullptr) << error;
    c.act(folder.Path());
    FolderChanges changes;
    const bool reported = Reported(*watch, changes);
    // The watch may wake for another file in the folder, so being reported is not enough. A case
    // without a touch passes either by the time-out or by changes that leave the flag unset.
    EXPECT_EQ(reported && changes.touched, c.touched);
    EXPECT_FALSE(changes.folderGone);
    // One call of TakeChanges has to empty what the act caused, even if it made several events.
    // This check waits out its full second when it passes.
    EXPECT_FALSE(Reported(*watch, changes)) << "all taken at once";
  }
}

TEST(FileWatch, TellsWhenItCannotWatch) {
  const ScratchFolder scratch("quorel-watch-test");
  int error = 0;
  // The folder itself is missing here, not just the document, so there is nothing to watch: the
  // result is null and the error number says why.
  EXPECT_EQ(WatchFile(scratch.Path() + "/missing/doc.rst", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

// The folder, the folders above it and, for a link, what it leads to:
// each change on the way to the document counts as a change of it.
TEST(FileWatch, FollowsTheWayToTheDocumentAndALinksTarget) {
  // Inside this test the name hides the alias for DocumentFollow::Step from the top of the file.
  struct Step {
    const char* name;
    std::function<void(const std::string& scratch)> act;
    bool touched;
  };
  const ScratchFolder scratch("quorel-watch-test");
  const std::string root = scratch.Path();
  ASSERT_EQ(mkdir((root + "/documents").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/real").c_str(), 0700), 0);
  WriteWhole(root + "/real/first.rst", "First\n=====\n");
  WriteWhole(root + "/real/second.rst", "Second\n======\n");
  // The link's text is relative, so it is resolved from the documents folder that holds the link,
  // not from the folder the test runs in.
  ASSERT_EQ(symlink("../real/first.rst", (root + "/documents/doc.rst").c_str()), 0);
  int error = 0;
  const std::unique_ptr<FileWatch> watch = WatchFile(root + "/documents/doc.rst", error);
  ASSERT_NE(watch, nullptr) << error;
  // The steps share one watch and build on each other, so their order matters. After the link is
  // pointed at second.rst, a write to first.rst no longer counts. After the folder has moved away,
  // a write inside it does not count either, but making a new folder of the old name does, and the
  // watch has to pick up that folder for the last step.
  const std::vector<Step> steps = {
      {"the link's target written", [](const std::string& r) { WriteWhole(r + "/real/first.rst", "x"); }, true},
      {"another file beside the target", [](const std::string& r) { WriteWhole(r + "/real/other.rst", "x"); },
       false},
      {"the link pointed elsewhere",
       [](const std::string& r) {
         // The new link is made under another name and renamed over the old one, so doc.rst exists
         // at every moment and changes its target in one step.
         ASSERT_EQ(symlink("../real/second.rst", (r + "/documents/new").c_str()), 0);
         ASSERT_EQ(rename((r + "/documents/new").c_str(), (r + "/documents/doc.rst").c_str()), 0);
       },
       true},
      {"the new target written", [](const std::string& r) { WriteWhole(r + "/real/second.rst", "x"); }, true},
      {"the old target written", [](const std::string& r) { WriteWhole(r + "/real/first.rst", "y"); }, false},
      {"the folder moved away", [](const std::string& r) { rename((r + "/documents").c_str(), (r + "/gone").c_str()); },
       true},
      {"a file saved where it went", [](const std::string& r) { WriteWhole(r + "/gone/doc.rst", "x"); }, false},
      {"the folder made again",
       [](const std::string& r) {
         ASSERT_EQ(mkdir((r + "/documents").c_str(), 0700), 0);
       },
       true},
      {"the document saved in it", [](const std::string& r) { WriteWhole(r + "/documents/doc.rst", "x"); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(root);
    FolderChanges changes;
    bool touched = false;
    // One act can arrive in several batches, so they are taken until a whole second passes without
    // one. A batch left over would be counted for the next step.
    while (Reported(*watch, changes)) {
      touched = touched || changes.touched;
      // Even when the documents folder is moved away this has to stay false, because the folders
      // above it are watched and it can come back.
      EXPECT_FALSE(changes.folderGone);
    }
    EXPECT_EQ(touched, step.touched);
  }
}

// Written out: folder, then "name" for a folder on the way or "name*" for
// the document's (or its target's) own; "+" marks the document's own folder.
std::vector<std::string> Described(const std::vector<FolderToWatch>& places) {
  // The places are written as plain lines, so a failing case shows readable text, and the order of
  // the folders and of the names in them is compared too.
  std::vector<std::string> lines;
  for (const FolderToWatch& place : places) {
    std::string line = place.folder + (place.ownFolder ? " +" : "") + ":";
    for (const Lookout& lookout : place.lookouts) {
      line += " " + lookout.name + (lookout.document ? "*" : "");
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(FolderWay, EveryFolderFromTheRootDownToTheDocumentAndItsTarget) {
  using Lines = std::vector<std::string>;
  // A folder shared by both ways is listed once with both names: for /home/ann/doc.rst leading to
  // /srv/real/doc.rst the root gives "/: home srv". A target equal to the document adds nothing. A
  // relative path starts at "." instead of the root, and "./docs//./doc.rst" gives the same places
  // as "docs/doc.rst".
  const struct {
    const char* name;
    std::string document;
    std::string target;
    Lines places;
  } cases[] = {
      {"a whole path", "/home/ann/doc.rst", "", {"/: home", "/home: ann", "/home/ann +: doc.rst*"}},
      {"its target is itself", "/home/ann/doc.rst", "/home/ann/doc.rst",
       {"/: home", "/home: ann", "/home/ann +: doc.rst*"}},
      {"a link to another folder", "/home/ann/doc.rst", "/srv/real/doc.rst",
       {"/: home srv", "/home: ann", "/home/ann +: doc.rst*", "/srv: real", "/srv/real: doc.rst*"}},
      {"a link within its folder", "/home/ann/doc.rst", "/home/ann/real.rst",
       {"/: home", "/home: ann", "/home/ann +: doc.rst* real.rst*"}},
      {"a link to a folder below", "/a/doc.rst", "/a/b/doc.rst", {"/: a", "/a +: doc.rst* b", "/a/b: doc.rst*"}},
      {"a relative path", "docs/doc.rst", "", {".: docs", "./docs +: doc.rst*"}},
      {"a bare name", "doc.rst", "", {". +: doc.rst*"}},
      {"dots and doubled separators", "./docs//./doc.rst", "", {".: docs", "./docs +: doc.rst*"}},
  };
  for (const auto& c : cases) {
    // An empty target stands for a document that is not a link, so the places come from the
    // document's path alone.
    EXPECT_EQ(Described(FoldersToWatch(c.document, c.target)), c.places) << c.name;
  }
}

}  // namespace
