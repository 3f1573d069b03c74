/*
 * Checks the rectangle, point and size arithmetic with small coordinates worked out by hand. The
 * right and bottom edges lie outside a rectangle, and one with no width or an inverted side counts
 * as empty. Intersection, union and hit tests all follow from that. RectIs compares the four edges
 * and prints the actual ones on a mismatch.
 */
#include <gtest/gtest.h>

#include "mfc/afx.h"

namespace {

::testing::AssertionResult RectIs(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  if (r.left == l && r.top == t && r.right == rt && r.bottom == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << r.left << "," << r.top << "," << r.right << ","
                                       << r.bottom << ")";
}

TEST(CRect, SizeNormaliseAndEmpty) {
  CRect r(10, 20, 4, 8);
  // Sizes are plain differences and may be negative: 4 - 10 = -6 and 8 - 20 = -12.
  EXPECT_EQ(r.Width(), -6);
  EXPECT_EQ(r.Height(), -12);
  EXPECT_TRUE(r.IsRectEmpty());
  // Swaps left with right and top with bottom, since both pairs are reversed.
  r.NormalizeRect();
  EXPECT_TRUE(RectIs(r, 4, 8, 10, 20));
  EXPECT_FALSE(r.IsRectEmpty());
  EXPECT_EQ(r.Size(), CSize(6, 12));
  // The midpoint of the edges: (4 + 10) / 2 = 7 and (8 + 20) / 2 = 14.
  EXPECT_EQ(r.CenterPoint(), CPoint(7, 14));
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());  // no width
  EXPECT_FALSE(CRect(5, 5, 5, 9).IsRectNull());
  // Null is stricter than empty: all four edges must be zero.
  EXPECT_TRUE(CRect().IsRectNull());
}

TEST(CRect, PtInRectEdges) {
  CRect r(0, 0, 640, 480);
  struct Case { LONG x, y; bool in; } cases[] = {
      {0, 0, true}, {639, 479, true}, {640, 0, false}, {0, 480, false}, {-1, 5, false}, {320, 240, true},
  };
  for (const Case& c : cases) {
    // A BOOL may be any nonzero value, so it is compared with FALSE before being matched to a
    // bool.
    EXPECT_EQ(r.PtInRect(CPoint(c.x, c.y)) != FALSE, c.in) << c.x << "," << c.y;
  }
  EXPECT_FALSE(CRect(10, 10, 0, 0).PtInRect(CPoint(5, 5)));  // inverted: contains nothing
}

TEST(CRect, IntersectAndUnion) {
  struct Case {
    RECT a, b;
    BOOL hit;
    RECT inter;
    RECT uni;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}, {0, 0, 20, 20}},
      // Touching edges do not overlap.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {0, 0, 0, 0}, {0, 0, 30, 30}},
      // Containment.
      {{0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, {0, 0, 10, 10}},
      // An empty rectangle meets nothing and is left out of a union.
      {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
      {{50, 50, 40, 60}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    // Filled with 99 so that a miss has to clear the result, not just leave it alone.
    CRect inter(99, 99, 99, 99);
    EXPECT_EQ(inter.IntersectRect(&c.a, &c.b), c.hit);
    EXPECT_TRUE(RectIs(inter, c.inter.left, c.inter.top, c.inter.right, c.inter.bottom));
    CRect flipped;
    // Swapping the sources must change neither the result nor the return value.
    EXPECT_EQ(flipped.IntersectRect(&c.b, &c.a), c.hit);
    EXPECT_EQ(flipped, inter);
    CRect uni;
    // True for each row, because at least one of its two rectangles is not empty.
    EXPECT_TRUE(uni.UnionRect(&c.a, &c.b));
    EXPECT_TRUE(RectIs(uni, c.uni.left, c.uni.top, c.uni.right, c.uni.bottom));
  }
  CRect none(1, 2, 3, 4);
  // The second one is inverted and so empty too. With nothing to join, the call returns FALSE and
  // clears its target.
  RECT e1{0, 0, 0, 0}, e2{5, 5, 1, 1};
  EXPECT_FALSE(none.UnionRect(&e1, &e2));
  EXPECT_TRUE(none.IsRectNull());

  // In place, with this rectangle as one of the sources.
  CRect r(0, 0, 10, 10);
  // The target is also a source, so its old edges must be read before they are overwritten.
  EXPECT_TRUE(r.IntersectRect(&r, CRect(5, -5, 15, 5)));
  EXPECT_TRUE(RectIs(r, 5, 0, 10, 5));
  // The union runs from the smaller left, 0, to the larger right, 10, including the gap between
  // the two.
  r |= CRect(0, 0, 1, 1);
  EXPECT_TRUE(RectIs(r, 0, 0, 10, 5));
  r &= CRect(8, 4, 20, 20);
  EXPECT_TRUE(RectIs(r, 8, 4, 10, 5));
  EXPECT_TRUE(RectIs(CRect(0, 0, 4, 4) & CRect(2, 2, 6, 6), 2, 2, 4, 4));
}

TEST(CRect, OffsetInflateAndConversions) {
  CRect r(10, 10, 20, 30);
  r.OffsetRect(5, -5);
  EXPECT_TRUE(RectIs(r, 15, 5, 25, 25));
  r.OffsetRect(CPoint(-15, -5));
  EXPECT_TRUE(RectIs(r, 0, 0, 10, 20));
  r.InflateRect(2, 3);
  EXPECT_TRUE(RectIs(r, -2, -3, 12, 23));
  r.DeflateRect(2, 3);
  EXPECT_TRUE(RectIs(r, 0, 0, 10, 20));
  // With four arguments each side moves outward by its own amount: 0 - 1, 0 - 2, 10 + 3 and 20 +
  // 4.
  r.InflateRect(1, 2, 3, 4);
  EXPECT_TRUE(RectIs(r, -1, -2, 13, 24));
  r += CPoint(1, 2);
  EXPECT_TRUE(RectIs(r, 0, 0, 14, 26));

  // Through the Win32 pointer forms.
  LPRECT p = r;
  // The pointer refers to the rectangle itself, so the change is seen through the const pointer
  // below.
  p->right = 7;
  LPCRECT cp = static_cast<const CRect&>(r);
  EXPECT_EQ(cp->right, 7);
  RECT plain{1, 2, 3, 4};
  CRect fromPlain(plain);
  EXPECT_TRUE(fromPlain == plain);
  CRect fromPtr(&plain);
  EXPECT_EQ(fromPtr, fromPlain);
  // The size is added to the corner: right is 1 + 3 = 4 and bottom is 2 + 4 = 6.
  EXPECT_TRUE(RectIs(CRect(CPoint(1, 2), CSize(3, 4)), 1, 2, 4, 6));

  CPoint a(5, 7), b(2, 3);
  // The difference of two points is a size, and adding a size to a point gives a point again.
  EXPECT_EQ(a - b, CSize(3, 4));
  EXPECT_EQ(a + CSize(1, 1), CPoint(6, 8));
  EXPECT_EQ(-a, CPoint(-5, -7));
}

}  // namespace
