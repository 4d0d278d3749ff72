#include "ui/PageColumn.h"

#include <algorithm>
#include <cmath>

void PageColumn::Lay(const std::vector<Size>& points, int viewWidth, double zoom) {
  boxes.clear();
  double widest = 0;
  for (const Size& size : points) {
    widest = std::max(widest, size.width);
  }
  const int room = std::max(viewWidth - 2 * kMargin, 16);
  const double scale = widest > 0 ? room * std::clamp(zoom, kMinZoom, kMaxZoom) / widest : 0;
  const int columnWidth = static_cast<int>(std::lround(widest * scale));
  width = columnWidth + 2 * kMargin;
  int y = kMargin;
  for (const Size& size : points) {
    Box box;
    box.width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    box.height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    // Centred in the view while the column fits in it, else in the column.
    box.x = (std::max(width, viewWidth) - box.width) / 2;
    box.y = y;
    boxes.push_back(box);
    y += box.height + kMargin;
  }
  height = y;
}

PageColumn::Place PageColumn::PlaceAt(int y) const {
  if (boxes.empty()) {
    return {0, -1.0};  // the top of whatever comes
  }
  // Above the first page is the margin, a place of its own: measured in
  // itself, as it stays the same at every zoom.
  if (y < boxes.front().y) {
    return {0, std::max(static_cast<double>(y - boxes.front().y) / kMargin, -1.0)};
  }
  // The last page that starts at or above `y`.
  const auto after = std::upper_bound(boxes.begin(), boxes.end(), y, [](int at, const Box& box) { return at < box.y; });
  const auto page = after - 1;
  const double down = static_cast<double>(y - page->y) / page->height;
  return {static_cast<int>(page - boxes.begin()), std::clamp(down, 0.0, 1.0)};
}

int PageColumn::YOf(const Place& place) const {
  if (boxes.empty()) {
    return 0;
  }
  const Box& box = boxes[static_cast<std::size_t>(std::clamp(place.page, 0, PageCount() - 1))];
  const int span = place.down < 0 ? kMargin : box.height;
  return box.y + static_cast<int>(std::lround(place.down * span));
}

int PageColumn::CurrentPage(int top, int viewHeight) const {
  if (boxes.empty()) {
    return 0;
  }
  if (top <= 0) {
    return 0;
  }
  if (top + viewHeight >= height) {
    return PageCount() - 1;
  }
  return PlaceAt(top + viewHeight / 2).page;
}

std::pair<int, int> PageColumn::PagesIn(int top, int viewHeight) const {
  int first = -1;
  int last = -1;
  const int bottom = top + viewHeight;
  // From the page at the top on, until one starts below the view.
  for (int page = PlaceAt(top).page; page < PageCount(); ++page) {
    const Box& box = boxes[static_cast<std::size_t>(page)];
    if (box.y >= bottom) {
      break;
    }
    if (box.y + box.height > top) {
      first = first < 0 ? page : first;
      last = page;
    }
  }
  return {first, last};
}
