/*
 * Spreads out the first conversions of several preview pages. The first page shown is activated
 * once it is also drawn; the others wait until its preview is ready or has failed, or until they
 * are shown themselves. Until a page is active, Select() only records its style, which Activate()
 * then applies. End() shuts the previews down, and nothing is activated afterwards.
 */
#include "preview/PreviewScheduler.h"

#include <utility>

PreviewScheduler::~PreviewScheduler() { End(); }

std::size_t PreviewScheduler::AddPage(StylePreview::Setup setup, std::unique_ptr<BackgroundPrograms> programs,
                                      PageViews views) {
  // Pages are only ever appended, so the index the callback captures stays right.
  const std::size_t index = pages.size();
  auto page = std::make_unique<Page>();
  page->views = std::move(views);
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
  shown = page;
  // However many changes came while the page was hidden, it converts once.
  if (p.stale) {
    p.stale = false;
    p.preview->ConvertAgain();
  }
  if (!p.revealed) {
    p.revealed = true;
    if (p.views.reveal) {
      p.views.reveal();
    }
  }
  if (!firstShown) {
    // The window first: its first preview starts once it is on screen.
    firstShown = page;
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

void PreviewScheduler::DocumentChanged() {
  if (ended) {
    return;
  }
  for (std::size_t index = 0; index < pages.size(); ++index) {
    Page& p = *pages[index];
    if (!p.active) {
      continue;  // its first conversion is of the document as it is then
    }
    p.preview->DropResults();
    if (shown == index) {
      p.preview->ConvertAgain();
    } else {
      p.stale = true;
    }
  }
}

void PreviewScheduler::End() {
  // Set first, so a state reported during a shutdown cannot activate another page.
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
  if (done && !firstDone && firstShown == page) {
    // Set before the loop, in case Select() reports a state straight back into this method. The
    // first page is already active, so Activate() skips it.
    firstDone = true;
    for (std::size_t other = 0; other < pages.size(); ++other) {
      Activate(other);
    }
  }
}
