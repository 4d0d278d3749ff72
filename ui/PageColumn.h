#pragma once

#include <cstddef>
#include <vector>

// Where the pages of a document sit when laid out one below the other,
// centred, at a zoom relative to the widest page fitting the view's width,
// and which page a place in the column belongs to. Knows no toolkit.
class PageColumn {
 public:
  struct Size {
    double width = 0;
    double height = 0;
  };
  struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  // A place in the column that survives a new layout: a page and how far
  // down it, as a fraction of its height.
  struct Place {
    int page = 0;
    double down = 0;
  };

  static constexpr int kMargin = 8;  // around the column and between pages
  static constexpr double kMinZoom = 0.25;
  static constexpr double kMaxZoom = 3.0;

  // `points`: each page's size in points; `viewWidth`: the view's width in pixels.
  void Lay(const std::vector<Size>& points, int viewWidth, double zoom);

  int PageCount() const { return static_cast<int>(boxes.size()); }
  const Box& PageBox(int page) const { return boxes.at(static_cast<std::size_t>(page)); }
  int Width() const { return width; }
  int Height() const { return height; }

  // The place at `y` pixels down the column, and back.
  Place PlaceAt(int y) const;
  int YOf(const Place& place) const;
  // The page a view showing [top, top + viewHeight) is on, for "Page N of M"
  // (from 0): the first or last at either end, otherwise the one at its middle.
  int CurrentPage(int top, int viewHeight) const;
  // The pages that [top, top + viewHeight) shows some of: first and last, or -1, -1.
  std::pair<int, int> PagesIn(int top, int viewHeight) const;

 private:
  std::vector<Box> boxes;
  int width = 0;
  int height = 0;
};
