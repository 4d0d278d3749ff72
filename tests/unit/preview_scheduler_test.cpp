// When each page of the options window converts, without a window: events
// in, the order of converter starts out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview/PreviewScheduler.h"
#include "test_files.h"

namespace {

// Records "<page>:<style>" for each start; the test ends the running one.
class RecordedStarts : public BackgroundPrograms {
 public:
  RecordedStarts(std::string page, std::vector<std::string>& starts,
                 std::vector<std::function<void(const RunEnd&)>>& running)
      : page(std::move(page)), starts(starts), running(running) {}

  // The arguments come in the order the test's command builds them: program, style name, output
  // file. Style "a.json" on page 0 is thus recorded as "0:a.json", and a page with no selection
  // yet as "0:".
  ProgramEnd Start(const std::vector<std::string>& arguments, const std::string& /*folder*/,
                   std::function<void(const RunEnd&)> ended) override {
    starts.push_back(page + ":" + arguments.at(1));
    // The output has to exist before the run is ended, since a converter that reports success
    // without a file counts as a failure.
    WriteWhole(arguments.back(), "%PDF");
    // Kept and not called: the run goes on until a kFinish event calls it.
    running.push_back(std::move(ended));
    return {};
  }
  // Only recorded; the stopped run's callback stays in the list.
  void Stop() override { starts.push_back(page + ":stop"); }

 private:
  std::string page;
  // Shared by the recorders of all pages, which is what makes the order of starts across pages
  // visible.
  std::vector<std::string>& starts;
  std::vector<std::function<void(const RunEnd&)>>& running;
};

// One step of what happens to the window.
struct Event {
  enum Kind { kSelect, kShown, kDrawn, kFinish, kChanged, kEnd } kind;
  // Used by select, shown and drawn events; the others concern no single page. The style matters
  // to select alone.
  std::size_t page = 0;
  std::string style;
};

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> starts;
  // Pages in the order they were first shown, each once even if shown again.
  std::vector<std::string> revealed;
};

Event Select(std::size_t page, std::string style) { return {Event::kSelect, page, std::move(style)}; }
Event Shown(std::size_t page) { return {Event::kShown, page, {}}; }
Event Drawn(std::size_t page) { return {Event::kDrawn, page, {}}; }
Event FinishLatest() { return {Event::kFinish, 0, {}}; }
Event DocumentSaved() { return {Event::kChanged, 0, {}}; }
Event End() { return {Event::kEnd, 0, {}}; }

// One case traced: when page 0 finishes, page 1 starts "b.css" and is still running when the save
// comes. Page 0 is shown and converts again at once; page 1 is only stopped, hence "1:stop", and
// starts "b.css" again when it is shown.
TEST(PreviewScheduler, OrderOfStarts) {
  const std::vector<Case> cases = {
      {"nothing converts before the window is drawn",
       {Select(0, "a.json"), Select(1, "b.css"), Shown(0)},
       {},
       {"0"}},
      {"the first page shown converts first, the others once its picture is there",
       {Select(0, "a.json"), Select(1, "b.css"), Shown(0), Drawn(0), FinishLatest()},
       {"0:a.json", "1:b.css"},
       {"0"}},
      {"a page drawn before it is reported shown starts at once",
       {Drawn(1), Select(1, "b.css"), Shown(1)},
       {"1:b.css"},
       {"1"}},
      {"only the latest selection converts",
       {Shown(0), Drawn(0), Select(0, "x.json"), Select(0, "y.json")},
       {"0:", "0:stop", "0:x.json", "0:stop", "0:y.json"},
       {"0"}},
      {"a page shown by the user converts without waiting for the first",
       {Shown(0), Drawn(0), Shown(1), Select(1, "late.css")},
       {"0:", "1:", "1:stop", "1:late.css"},
       {"0", "1"}},
      {"selections before a page is active are remembered, not converted",
       {Select(1, "p.css"), Select(1, "q.css"), Shown(0), Drawn(0), FinishLatest()},
       {"0:", "1:q.css"},
       {"0"}},
      {"nothing converts after the end",
       {Shown(0), End(), Drawn(0), Select(0, "z.json"), Shown(1)},
       {},
       {"0"}},
      {"a save converts the page shown again at once, the other when it is next shown",
       {Select(0, "a.json"), Select(1, "b.css"), Shown(0), Drawn(0), FinishLatest(), DocumentSaved(), Shown(1)},
       {"0:a.json", "1:b.css", "0:a.json", "1:stop", "1:b.css"},
       {"0", "1"}},
      {"a save during a conversion starts it anew",
       {Shown(0), Drawn(0), DocumentSaved()},
       {"0:", "0:stop", "0:"},
       {"0"}},
      {"a save before anything converted changes nothing",
       {DocumentSaved(), Shown(0), Drawn(0)},
       {"0:"},
       {"0"}},
      {"a save after the end converts nothing",
       {Shown(0), Drawn(0), End(), DocumentSaved()},
       {"0:", "0:stop"},
       {"0"}},
      {"the costly view is made once, when its page is first shown; a second page shown starts",
       {Shown(1), Shown(0), Shown(1)},
       {"0:", "1:"},
       {"1", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder{"quorel-scheduler-test"};
    std::vector<std::string> starts;
    std::vector<std::string> revealed;
    std::vector<std::function<void(const RunEnd&)>> running;
    {
      // Lives in its own block, so the scheduler and the recorders it owns are gone before the
      // lists they refer to are compared.
      PreviewScheduler scheduler;
      for (std::size_t page = 0; page < kOutputFormats.size(); ++page) {
        StylePreview::Setup setup;
        setup.format = &kOutputFormats[page];
        setup.folder = folder.Path();
        // The order of the words matters: the recorder reads the style from the second and writes
        // to the last.
        setup.command = [](const ResolvedStyle& style, const std::string& output) {
          return std::move(CommandLine("conv").Word(style.name).Word(output));
        };
        const std::string name = std::to_string(page);
        scheduler.AddPage(std::move(setup), std::make_unique<RecordedStarts>(name, starts, running),
                          {nullptr, [&revealed, name] { revealed.push_back(name); }});
      }
      for (const Event& event : c.events) {
        switch (event.kind) {
          case Event::kSelect:
            scheduler.Select(event.page, event.style);
            break;
          case Event::kShown:
            scheduler.PageShown(event.page);
            break;
          case Event::kDrawn:
            scheduler.PageDrawn(event.page);
            break;
          case Event::kFinish: {
            // Calling back() on an empty list is undefined, so a case that finishes before
            // anything started stops here.
            ASSERT_FALSE(running.empty());
            // A copy, because ending one run can start the next page's, and that adds to the list
            // and may move its elements while the callback is still running.
            const auto ended = running.back();
            ended(RunEnd());
            break;
          }
          case Event::kChanged:
            scheduler.DocumentChanged();
            break;
          case Event::kEnd:
            scheduler.End();
            break;
        }
      }
      // What the end stops is not a start.
      const std::size_t before = starts.size();
      // Cases with an End event reach this a second time.
      scheduler.End();
      starts.resize(before);
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(revealed, c.revealed);
  }
}

}  // namespace
