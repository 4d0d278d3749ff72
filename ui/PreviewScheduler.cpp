/*
 * Staggers the previews so that the window appears before any conversion starts. The first page
 * shown is activated once it has also been drawn, and the other pages when that first preview is
 * ready or has failed, or earlier if the user turns to them. Until a page is active, Select only
 * records its style. End stops everything for good.
 */
#include "ui/PreviewScheduler.h"

#include <utility>

// After an explicit End this calls Shutdown on the previews a second time, which they must
// tolerate.
PreviewScheduler::~PreviewScheduler() { End(); }

std::size_t PreviewScheduler::AddPage(StylePreview::Setup setup, std::unique_ptr<BackgroundPrograms> programs,
                                      PageViews views) {
  const std::size_t index = pages.size();
  auto page = std::make_unique<Page>();
  page->views = std::move(views);
  // The callback keeps the page's index, so pages must not be removed or reordered.
  page->preview = std::make_unique<StylePreview>(std::move(setup), std::move(programs),
                                                 [this, index](const PreviewState& state) { Shown(index, state); });
  pages.push_back(std::move(page));
  return index;
}

void PreviewScheduler::Select(std::size_t page, const std::string& style) {
  Page& p = *pages.at(page);
  p.selected = style;
  if (p.active && !ended) {
    p.preview->Select(style);
  }
}

void PreviewScheduler::PageShown(std::size_t page) {
  if (ended || page >= pages.size()) {
    return;
  }
  Page& p = *pages[page];
  if (!p.revealed) {
    p.revealed = true;
    if (p.views.reveal) {
      p.views.reveal();
    }
  }
  if (!firstShown) {
    // The window first: its first preview starts once it is on screen.
    firstShown = page;
    // PageShown and PageDrawn may come in either order; whichever is second activates the page.
    if (p.drawn) {
      Activate(page);
    }
    return;
  }
  Activate(page);
}

void PreviewScheduler::PageDrawn(std::size_t page) {
  if (page >= pages.size()) {
    return;
  }
  pages[page]->drawn = true;
  if (firstShown == page) {
    Activate(page);
  }
}

void PreviewScheduler::End() {
  ended = true;
  for (const std::unique_ptr<Page>& page : pages) {
    page->preview->Shutdown();
  }
}

void PreviewScheduler::Activate(std::size_t page) {
  Page& p = *pages[page];
  if (p.active || ended) {
    return;
  }
  p.active = true;
  p.preview->Select(p.selected);
}

void PreviewScheduler::Shown(std::size_t page, const PreviewState& state) {
  if (pages[page]->views.show) {
    pages[page]->views.show(state);
  }
  const bool done = state.phase == PreviewState::Phase::kReady || state.phase == PreviewState::Phase::kFailed;
  // A failure counts too, or the other pages would wait for a success that may not come. The loop
  // also meets the first page, which Activate skips as already active.
  if (done && !firstDone && firstShown == page) {
    firstDone = true;
    for (std::size_t other = 0; other < pages.size(); ++other) {
      Activate(other);
    }
  }
}
