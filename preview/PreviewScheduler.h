#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/StylePreview.h"

// Decides when each page of the options window converts, knowing no
// toolkit: nothing converts before the window is drawn; the first page shown
// converts first, and once its picture is there the other pages convert
// ahead of being shown; each page converts its latest selection only; a
// page's costly view is made when the page is first shown; when the document
// changes, the page shown converts again at once, the others when shown. The window only
// reports what happens to it and draws what it is handed.
class PreviewScheduler {
 public:
  struct PageViews {
    std::function<void(const PreviewState&)> show;  // draw this state
    std::function<void()> reveal;                    // the page is on screen for the first time
  };

  PreviewScheduler() = default;
  ~PreviewScheduler();
  PreviewScheduler(const PreviewScheduler&) = delete;
  PreviewScheduler& operator=(const PreviewScheduler&) = delete;

  // Adds the next page; returns its index.
  std::size_t AddPage(StylePreview::Setup setup, std::unique_ptr<BackgroundPrograms> programs, PageViews views);

  // The page's selection changed; "" when nothing is chosen.
  void Select(std::size_t page, const std::string& style);
  // The page is the one shown now.
  void PageShown(std::size_t page);
  // The page has been drawn on screen (or the wait for that gave up).
  void PageDrawn(std::size_t page);
  // The document was saved again: the page shown converts it anew, each
  // other page when it is next shown; the results kept are dropped.
  void DocumentChanged();
  // Stops every conversion for good: the window is closing.
  void End();

  const StylePreview& Preview(std::size_t page) const { return *pages.at(page)->preview; }

 private:
  struct Page {
    std::unique_ptr<StylePreview> preview;
    PageViews views;
    std::string selected;
    bool active = false;
    bool drawn = false;
    bool revealed = false;
    bool stale = false;  // shows an earlier document
  };
  void Activate(std::size_t page);
  void Shown(std::size_t page, const PreviewState& state);

  std::vector<std::unique_ptr<Page>> pages;
  std::optional<std::size_t> firstShown;
  std::optional<std::size_t> shown;
  bool firstDone = false;
  bool ended = false;
};
