// Where the pages of the PDF preview sit, without a display: which page a
// place belongs to, and the place kept across a new layout.
#include <gtest/gtest.h>

#include <vector>

#include "ui/PageColumn.h"

namespace {

std::vector<PageColumn::Size> Pages(int count) { return std::vector<PageColumn::Size>(count, {200, 300}); }

TEST(PageColumn, FitsTheWidthAndStacksThePages) {
  PageColumn column;
  column.Lay(Pages(3), 416, 1.0);
  // 400 pixels for 200 points: twice the size.
  EXPECT_EQ(column.PageBox(0).width, 400);
  EXPECT_EQ(column.PageBox(0).height, 600);
  EXPECT_EQ(column.PageBox(1).y, PageColumn::kMargin * 2 + 600);
  EXPECT_EQ(column.Height(), 3 * 600 + 4 * PageColumn::kMargin);
  column.Lay(Pages(3), 416, 0.5);
  EXPECT_EQ(column.PageBox(0).width, 200);
  EXPECT_EQ(column.PageBox(0).x, 108) << "centred";
}

TEST(PageColumn, TellsThePageShown) {
  PageColumn column;
  column.Lay(Pages(10), 416, 1.0);  // pages of 600 pixels
  struct Case {
    int top;
    int viewHeight;
    int page;
    std::pair<int, int> visible;
  };
  const std::vector<Case> cases = {
      {0, 400, 0, {0, 0}},
      {500, 400, 1, {0, 1}},  // the middle of the view is on the second page
      {column.Height() - 400, 400, 9, {9, 9}},
      {column.Height() - 1000, 400, 8, {8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    EXPECT_EQ(column.CurrentPage(c.top, c.viewHeight), c.page);
    EXPECT_EQ(column.PagesIn(c.top, c.viewHeight), c.visible);
  }
}

TEST(PageColumn, APlaceSurvivesANewLayout) {
  PageColumn column;
  column.Lay(Pages(10), 416, 1.0);
  const int y = column.PageBox(6).y + 150;
  const PageColumn::Place place = column.PlaceAt(y);
  EXPECT_EQ(place.page, 6);
  EXPECT_DOUBLE_EQ(place.down, 0.25);
  column.Lay(Pages(10), 216, 1.0);  // half as wide: half as tall
  EXPECT_EQ(column.YOf(place), column.PageBox(6).y + 75);
  column.Lay(Pages(4), 416, 1.0);
  EXPECT_EQ(column.YOf(place), column.PageBox(3).y + 150) << "fewer pages: the last";
  EXPECT_EQ(column.YOf(column.PlaceAt(0)), 0) << "the very top stays the top";
  // The margin above the first page is the same at every zoom: the top
  // stays the top, and a place in the margin stays there.
  const PageColumn::Place top = column.PlaceAt(0);
  const PageColumn::Place inMargin = column.PlaceAt(PageColumn::kMargin / 2);
  column.Lay(Pages(4), 416, 2.0);
  EXPECT_EQ(column.YOf(top), 0);
  EXPECT_EQ(column.YOf(inMargin), PageColumn::kMargin / 2);
}

}  // namespace
